// Writes the fuzz targets' first inputs, made by the program itself: small
// splits of every layout (the join target's pieces, the trailer target's
// first pieces and ends, the set reader's piece data), a small executable
// and icon file for the rewriter, and the index file of a small set's
// recovery files behind damage plans for the repair target.
//
//   make_seeds FOLDER    fills FOLDER/{join,trailer,set_reader,pe_icon,repair}
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/join/tool_join.h"
#include "selfjoin/pe_icon.h"
#include "core/run/run_ui.h"
#include "core/split/split_engine.h"
#include "core/split/split_job.h"
#include "core/set/trailer.h"
#include "fuzz_support.h"

using namespace kelvaros;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Le16(uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16)); }

void Put32(std::string* b, size_t at, uint32_t v) { b->replace(at, 4, Le32(v)); }

// A PE32+ image of two sections (.text, then .rsrc holding one icon and one
// group), aligned as `section_alignment` says (below a page, addresses are
// file offsets).
std::string SmallExe(uint32_t section_alignment) {
  const bool low = section_alignment < 0x1000;
  const uint32_t file_alignment = low ? section_alignment : 0x200;
  const uint32_t headers = 0x200;
  const uint32_t text_rva = low ? headers : section_alignment;
  const uint32_t rsrc_rva = low ? headers + file_alignment : 2 * section_alignment;
  // The tree: root (type 3) -> name 1 -> language 1033 -> data.
  std::string tree;
  tree += std::string(12, '\0') + Le16(0) + Le16(1) + Le32(3) + Le32(0x80000000u | 24);
  tree += std::string(12, '\0') + Le16(0) + Le16(1) + Le32(1) + Le32(0x80000000u | 48);
  tree += std::string(12, '\0') + Le16(0) + Le16(1) + Le32(1033) + Le32(72);
  tree += Le32(rsrc_rva + 88) + Le32(16) + Le32(0) + Le32(0);
  tree += std::string(16, 'I');
  std::string b(headers, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put32(&b, 0x3C, 0x80);
  b.replace(0x80, 4, std::string("PE\0\0", 4));
  size_t coff = 0x84, opt = coff + 20;
  b.replace(coff, 2, Le16(0x8664));
  b.replace(coff + 2, 2, Le16(2));
  b.replace(coff + 16, 2, Le16(240));
  b.replace(opt, 2, Le16(0x20B));
  Put32(&b, opt + 32, section_alignment);
  Put32(&b, opt + 36, file_alignment);
  Put32(&b, opt + 56, rsrc_rva + section_alignment);
  Put32(&b, opt + 60, headers);
  Put32(&b, opt + 108, 16);
  Put32(&b, opt + 112 + 16, rsrc_rva);
  Put32(&b, opt + 112 + 20, static_cast<uint32_t>(tree.size()));
  size_t table = opt + 240;
  b.replace(table, 5, ".text");
  Put32(&b, table + 8, 16);
  Put32(&b, table + 12, text_rva);
  Put32(&b, table + 16, file_alignment);
  Put32(&b, table + 20, headers);
  Put32(&b, table + 36, 0x60000020);
  b.replace(table + 40, 5, ".rsrc");
  Put32(&b, table + 48, static_cast<uint32_t>(tree.size()));
  Put32(&b, table + 52, rsrc_rva);
  Put32(&b, table + 56, file_alignment);
  Put32(&b, table + 60, headers + file_alignment);
  Put32(&b, table + 76, 0x40000040);
  b += std::string(16, '\xC3');
  b.resize(headers + file_alignment, '\0');
  b += tree;
  b.resize(headers + 2 * file_alignment, '\0');
  return b;
}

std::string IconFile() {
  std::string image(40, 'p');
  return Le16(0) + Le16(1) + Le16(1) + std::string("\x10\x10\x00\x00\x01\x00\x20\x00", 8) +
         Le32(static_cast<uint32_t>(image.size())) + Le32(22) + image;
}

struct Layout {
  const char* name;
  SplitMode mode;
  bool encrypt, blowfish, compress, skip_checksum;
};

const Layout kLayouts[] = {
    {"plain", SplitMode::kBySize, false, false, false, false},
    {"count", SplitMode::kByCount, false, false, false, true},
    {"simple", SplitMode::kBySize, true, false, false, false},
    {"blowfish", SplitMode::kBySize, true, true, false, false},
    {"compressed", SplitMode::kBySize, false, false, true, false},
    {"compressed-blowfish", SplitMode::kBySize, true, true, true, false},
    {"compressed-simple", SplitMode::kBySize, true, false, true, true},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const std::string root = argv[1];
  for (const char* target : {"join", "trailer", "set_reader", "pe_icon", "repair"}) {
    std::filesystem::create_directories(root + "/" + target);
  }
  const std::string work = root + "/.work";
  std::mt19937 gen(5);
  std::string source;
  for (int i = 0; i < 2500; ++i) source += static_cast<char>(i % 7 == 0 ? gen() : 'a' + i % 5);

  for (const Layout& l : kLayouts) {
    fuzz::Empty(work);
    fuzz::WriteFile(work + "/source.bin", source);
    // The job as the checks would make it, with pieces and buffers far
    // below the smallest the options allow: seeds of a few kilobytes.
    SplitJob job;
    job.source_path = work + "/source.bin";
    job.destination_folder = work;
    job.base_name = fuzz::kBase;
    job.mode = l.mode;
    job.total_size = source.size();
    job.piece_count = 3;
    job.piece_size = l.mode == SplitMode::kByCount ? (source.size() + 2) / 3 : 1024;
    job.encrypt = l.encrypt;
    job.password = "password";
    job.cipher = l.blowfish ? CipherKind::kBlowfish : CipherKind::kSimple;
    job.compress = l.compress;
    job.buffer_size = 512;
    job.transfer_rate = 25;
    job.skip_checksum = l.skip_checksum;
    fuzz::SilentUi ui;
    RunningFlag running{1};
    RunContext ctx{ui, running, [] { return false; }, [](uint32_t) {}};
    if (RunSplit(job, ctx, nullptr) != SplitOutcome::kCompleted) {
      std::fprintf(stderr, "make_seeds: the %s split failed\n", l.name);
      return 1;
    }
    std::vector<std::string> pieces;
    for (int i = 0;; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%s.%03d", fuzz::kBase, i);
      if (!std::filesystem::exists(work + "/" + name)) break;
      pieces.push_back(ReadFile(work + "/" + name));
    }
    // The seed is worth its name only when the set joins back.
    {
      fuzz::SilentUi join_ui;
      RunContext join_ctx{join_ui, running, [] { return false; }, [](uint32_t) {}};
      JoinRequest join;
      join.first_piece = work + "/" + fuzz::kBase + ".000";
      join.destination_folder = work + "/out";
      join.options.buffer_kb = "400";
      std::filesystem::create_directories(join.destination_folder);
      if (RunJoin(join, join_ctx) != JoinEnd::kJoined ||
          ReadFile(join.destination_folder + "/source.bin") != source) {
        std::fprintf(stderr, "make_seeds: the %s set does not join back\n", l.name);
        return 1;
      }
    }
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) joined += (i ? fuzz::kPieceMark : "") + pieces[i];
    fuzz::WriteFile(root + "/join/" + l.name, joined);
    fuzz::WriteFile(root + "/trailer/" + l.name, pieces[0]);

    PieceTrailer trailer;
    platform::File first;
    if (!first.Open(work + "/" + fuzz::kBase + ".000", platform::File::Mode::kRead) ||
        !trailer.ReadFrom(first)) {
      std::fprintf(stderr, "make_seeds: the %s set has no trailer\n", l.name);
      return 1;
    }
    // The set reader's head: piece count, flags, total; then the first
    // piece's data.
    std::string head(10, '\0');
    head[0] = static_cast<char>(trailer.piece_count);
    head[1] = static_cast<char>(trailer.encrypted | (trailer.cipher << 1) |
                                (trailer.compressed << 2) | (trailer.checksum << 3));
    for (int i = 0; i < 8; ++i) head[2 + i] = static_cast<char>(trailer.total_size >> (8 * i));
    fuzz::WriteFile(root + "/set_reader/" + l.name, head + pieces[0].substr(trailer.Length()));
  }
  // A trailer at the end of a file, as a self-joining executable has it.
  PieceTrailer sfx;
  sfx.base_file_name = "set";
  sfx.output_file_name = "source.bin";
  sfx.piece_count = 2;
  sfx.total_size = 4000;
  sfx.comment_flag = 1;
  sfx.comment_text = "comment";
  fuzz::WriteFile(root + "/trailer/self-joining", std::string("MZ") + std::string(100, 'x') +
                                                      sfx.Serialize());

  for (uint32_t alignment : {0x1000u, 0x200u}) {
    std::string exe = SmallExe(alignment);
    fuzz::WriteFile(root + "/pe_icon/" + (alignment < 0x1000 ? "below-a-page" : "page-aligned"), exe);
    if (!ReplaceResource(&exe, kResourceIcon, kJoinerIconId, kJoinerIconLanguage, "icon")) {
      std::fprintf(stderr, "make_seeds: the executable aligned at %u is refused\n", alignment);
      return 1;
    }
  }
  fuzz::WriteFile(root + "/pe_icon/icon-file", IconFile());
  // The repair target: BASE.par2 of fuzz::MakeRecoverySet behind a damage
  // plan (its first byte; see repair_fuzz.cpp).
  if (!fuzz::MakeRecoverySet(work)) {
    std::fprintf(stderr, "make_seeds: the set with recovery files could not be made\n");
    return 1;
  }
  const std::string index = ReadFile(work + "/" + fuzz::kBase + ".par2");
  const struct {
    const char* name;
    uint8_t plan;
  } plans[] = {
      {"intact", 0x40},
      {"first-lost", 0xC1},
      {"two-damaged", 0xC0 | 0x08 | 0x20},
      {"lost-and-damaged", 0xC0 | 0x02 | 0x20},
      {"index-alone", 0x84},
  };
  for (const auto& p : plans) {
    fuzz::WriteFile(root + "/repair/" + p.name, std::string(1, static_cast<char>(p.plan)) + index);
  }
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return 0;
}
