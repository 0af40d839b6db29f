// MD5 password digest: RFC 1321 test suite and block-boundary cases.
#include "transforms/md5.h"
#include "transforms/md5_lanes.h"

#include "transforms/cpu_features.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/random_bytes.h"

namespace kelvaros {
namespace {

// The features to turn off, one set per lane path: none more (the best
// path here), AVX-512 (8 lanes where AVX-512 is present), everything (one
// chain). Each set is added to what KELVAROS_CPU_OFF turned off already.
const uint32_t kOffSets[] = {0, cpu_features::kAvx512f, cpu_features::kAll};

std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < n; ++i) {
    hex += kDigits[p[i] >> 4];
    hex += kDigits[p[i] & 15];
  }
  return hex;
}

std::string Hex(const Md5Value& v) { return Hex(v.data(), v.size()); }

struct Case {
  std::string text;
  const char* digest;
};

// RFC 1321, appendix A.5 ("test suite").
const Case kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, Rfc1321TestSuite) {
  for (const Case& c : kRfc1321Suite) {
    EXPECT_EQ(Hex(Md5Digest::DigestOfText(c.text)), c.digest)
        << "\"" << c.text << "\"";
  }
}

// Messages of 'a' around the padding limits: the length fits in the last
// block up to 55 bytes; from 56 on the padding needs a block of its own.
// Digests from Python's hashlib.md5.
TEST(Md5Test, PaddingAtBlockBoundaries) {
  const struct {
    size_t length;
    const char* digest;
  } cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},
      {56, "3b0c8ac703f828b04c6c197006d17218"},
      {57, "652b906d60af96844ebd21b674f35e93"},
      {63, "b06521f39153d618550606be297466d5"},
      {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"},
      {119, "8a7bd0732ed6a28ce75f6dabc90e1613"},
      {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
      {128, "e510683b3f5ffe4093d021808bc6ff70"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(Md5Digest::DigestOfText(std::string(c.length, 'a'))),
              c.digest)
        << c.length << " bytes";
  }
}

// Passwords are 8-bit bytes: the same characters in two code pages are two
// keys, and letter case matters. Digests from Python's hashlib.md5.
TEST(Md5Test, PasswordsAreTheirBytes) {
  const Case cases[] = {
      {"\xC3\xDC\xC2\xEB", "d2293e30f0c964c5f6242486aa8a483c"},  // GBK
      {"\xE5\xAF\x86\xE7\xA0\x81", "a8105204604a0b11e916f3879aae3b0b"},  // UTF-8
      {"Password", "dc647eb65e6711e155375218212b3964"},
      {"password", "5f4dcc3b5aa765d61d8327deb882cf99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Md5Digest::DigestOfText(c.text)), c.digest);
  }
}

TEST(Md5Test, AbsorbInPiecesEqualsOneShotAtEverySplitPoint) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>(i * 37 + 11);
  const std::string whole = Hex(Md5Digest::DigestOfText(text));
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    for (size_t second = cut; second <= text.size(); second += 29) {
      Md5Digest md5;
      md5.Absorb(text.data(), cut);
      md5.Absorb(text.data() + cut, second - cut);
      md5.Absorb(text.data() + second, text.size() - second);
      uint8_t digest[16];
      md5.Finish(digest);
      ASSERT_EQ(Hex(digest, 16), whole) << "cuts " << cut << ", " << second;
    }
  }
}

TEST(Md5Test, StartAfterFinishBeginsAFreshDigest) {
  Md5Digest md5;
  md5.Absorb("secret", 6);
  uint8_t digest[16];
  md5.Finish(digest);
  md5.Start();
  md5.Absorb("abc", 3);
  md5.Finish(digest);
  EXPECT_EQ(Hex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

// Digests worked on side by side in vector lanes must equal the digests
// taken one at a time: for every number of chains around the lane widths
// (8, 16 and more than one group), with some chains already holding part
// of a block, some given nothing, and lengths that end the runs unevenly.
TEST(Md5Test, AbsorbManyEqualsAbsorbingOneAfterAnother) {
  const std::string data = test_data::RandomBytes(64 * 40 + 7, 5);
  const uint32_t off_before = cpu_features::Off();
  for (uint32_t off : kOffSets) {
    cpu_features::SetOff(off_before | off);
    for (size_t count : {1u, 2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 33u}) {
      std::vector<Md5Digest> many(count), single(count);
      std::vector<const uint8_t*> from(count);
      std::vector<size_t> lengths(count);
      std::vector<Md5Digest*> pointers(count);
      for (size_t i = 0; i < count; ++i) {
        const size_t started = (i * 13) % 70;  // bytes absorbed before
        const size_t offset = (i * 29) % 200;
        lengths[i] = i % 5 == 4 ? 0 : (i * 331 + 64) % (64 * 30);
        from[i] = reinterpret_cast<const uint8_t*>(data.data()) + offset;
        many[i].Absorb(data.data() + 1000, started);
        single[i].Absorb(data.data() + 1000, started);
        single[i].Absorb(from[i], lengths[i]);
        pointers[i] = &many[i];
      }
      Md5Digest::AbsorbMany(pointers.data(), from.data(), lengths.data(), count);
      for (size_t i = 0; i < count; ++i) {
        // And absorbing goes on from where the lanes left each digest.
        many[i].Absorb("tail", 4);
        single[i].Absorb("tail", 4);
        uint8_t a[16], b[16];
        many[i].Finish(a);
        single[i].Finish(b);
        ASSERT_EQ(Hex(a, 16), Hex(b, 16)) << "chain " << i << " of " << count
                                          << ", lanes up to " << Md5LaneWidth();
      }
    }
  }
  cpu_features::SetOff(off_before);
}

// The lane paths against the one-chain rounds block for block, with the
// lanes' data at unaligned addresses.
TEST(Md5Test, LaneRoundsEqualOneChainRounds) {
  const std::string data = test_data::RandomBytes(64 * 8 * 40 + 3, 9);
  const uint32_t off_before = cpu_features::Off();
  for (uint32_t off : kOffSets)
  for (size_t count : {2u, 8u, 16u, 24u, 40u}) {
    cpu_features::SetOff(off_before | off);
    std::vector<uint32_t> lanes(4 * count), plain(4 * count);
    std::vector<uint32_t*> lane_states(count), plain_states(count);
    std::vector<const uint8_t*> from(count);
    for (size_t i = 0; i < count; ++i) {
      for (int w = 0; w < 4; ++w) lanes[4 * i + w] = plain[4 * i + w] = 0x01020304u * (i + 1) + w;
      lane_states[i] = &lanes[4 * i];
      plain_states[i] = &plain[4 * i];
      from[i] = reinterpret_cast<const uint8_t*>(data.data()) + 1 + 64 * 3 * i % (64 * 8 * 30);
    }
    Md5BlocksInLanes(lane_states.data(), from.data(), count, 5);
    Md5BlocksOneByOne(plain_states.data(), from.data(), count, 5);
    EXPECT_EQ(lanes, plain) << count << " chains, lane width " << Md5LaneWidth();
  }
  cpu_features::SetOff(off_before);
}

}  // namespace
}  // namespace kelvaros
