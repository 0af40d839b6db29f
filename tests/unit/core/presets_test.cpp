// The preset table: every preset's piece fits its medium, a plain set's
// first piece (with its trailer) and a self-joining set's executable alike.
#include "core/set/presets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/set/trailer.h"
#include "core/split/split_job.h"

namespace kelvaros {
namespace {

// The real capacities of the media the window program's list names, in
// bytes, apart from the table's own figures.
struct Medium {
  const char* preset;
  uint64_t bytes;  // at most this much per file
} constexpr kMedia[] = {
    {"floppy", 1474560},          {"zip100", 100663296},  {"zip250", 250640384},
    {"cd650", 681984000},         {"cd700", 737280000},   {"dvd", 4700000000ull},
    {"fat32", 4294967295ull},     {"dvd-r", 4707319808ull}, {"bd25", 25025314816ull},
    {"github", 2147483647ull},    {"telegram", 2000000000ull}, {"email", 25000000ull * 3 / 4},
};

TEST(PresetTest, EveryPieceFitsItsMediumWithTrailerAndPadding) {
  ASSERT_EQ(Presets().size(), std::size(kMedia));
  for (const Medium& medium : kMedia) {
    SCOPED_TRACE(medium.preset);
    const Preset* preset = FindPreset(medium.preset);
    ASSERT_NE(preset, nullptr);
    EXPECT_LE(preset->capacity, medium.bytes);
    // A plain set's first piece: the trailer, the data, the padding.
    EXPECT_LE(kTrailerFixedLength + preset->Bytes() + 8, preset->capacity);
  }
}

TEST(PresetTest, SelfJoiningExecutableFitsTheMediumToo) {
  // Joiner programs of a few sizes (today's is about 440 KB) and trailers
  // with long self-joining texts.
  for (const Preset& preset : Presets()) {
    for (uint64_t joiner : {100000ull, 450000ull, 1000000ull}) {
      for (uint64_t trailer : {uint64_t{kTrailerFixedLength}, uint64_t{kTrailerFixedLength} + 5000}) {
        SCOPED_TRACE(std::string(preset.name) + " joiner " + std::to_string(joiner));
        const uint64_t data = FirstPieceData(preset.Bytes(), joiner + trailer);
        if (joiner + trailer + 8 >= preset.Bytes()) continue;  // no room at all
        EXPECT_LE(joiner + data + trailer + 8, preset.Bytes());
        EXPECT_LE(joiner + data + trailer + 8, preset.capacity);
      }
    }
  }
}

TEST(PresetTest, NamesAreUniqueAndTheWindowListKeepsItsSixMedia) {
  std::set<std::string> names;
  std::vector<std::string> labels;
  for (const Preset& preset : Presets()) {
    EXPECT_TRUE(names.insert(preset.name).second) << preset.name;
    if (preset.label != nullptr) labels.push_back(preset.label);
  }
  const std::vector<std::string> expected = {"1.44 MB 软盘", "100 MB ZIP",  "250 MB ZIP",
                                             "650 MB CD-R",  "700 MB CD-R", "4.7 GB DVD"};
  EXPECT_EQ(labels, expected);
  EXPECT_EQ(FindPreset("dvd")->Bytes(), 4470ull << 20);
  EXPECT_EQ(FindPreset("nope"), nullptr);
  EXPECT_EQ(PresetNames().substr(0, 22), "floppy, zip100, zip250");
}

TEST(PresetTest, PieceCountWithASmallerFirstPiece) {
  struct Case {
    uint64_t total, piece, first;
    int32_t count;
  } cases[] = {
      {0, 100, 60, 0},   {1, 100, 60, 1},   {60, 100, 60, 1},  {61, 100, 60, 2},
      {160, 100, 60, 2}, {161, 100, 60, 3}, {100, 100, 100, 1}, {201, 100, 100, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PieceCount(c.total, c.piece, c.first), c.count) << c.total << " " << c.first;
  }
  EXPECT_EQ(FirstPieceData(10000, 500), 9216u) << "whole KBs";
  EXPECT_EQ(FirstPieceData(10000, 8968), 1024u);
  EXPECT_EQ(FirstPieceData(10000, 8969), 10000u) << "no room: the whole piece, as before";
}

}  // namespace
}  // namespace kelvaros
