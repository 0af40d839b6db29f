// Every digest kind against its published known answers ("abc", and the
// empty text), told in one piece and in uneven parts.
#include "transforms/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvaros {
namespace {

// Feeds short texts and a million-letter one through AnyDigest and compares the lower-case hex of
// the result with fixed answers. Each case is digested whole, in pieces of 7 bytes and as empty
// text, with a new digest object every time.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// The part must not be 0 for a non-empty text, or the loop would never advance. Empty text skips
// Add entirely, so Finish is called on a fresh digest.
std::string DigestOf(DigestKind kind, const std::string& text, size_t part) {
  AnyDigest digest(kind);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size(); at += part) {
    digest.Add(bytes + at, std::min(part, text.size() - at));
  }
  return Hex(digest.Finish());
}

TEST(DigestTest, KnownAnswers) {
  const std::string million(1000000, 'a');
  const struct {
    DigestKind kind;
    // Null stands for "abc"; abc_or_million holds the answer for whichever text is used.
    const std::string* text;
    std::string abc_or_million;
    std::string empty;
  } cases[] = {
      {DigestKind::kCrc32, nullptr, "352441c2", "00000000"},
      {DigestKind::kMd5, nullptr, "900150983cd24fb0d6963f7d28e17f72",
       "d41d8cd98f00b204e9800998ecf8427e"},
      {DigestKind::kSha1, nullptr, "a9993e364706816aba3e25717850c26c9cd0d89d",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {DigestKind::kSha1, &million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {DigestKind::kSha256, nullptr,
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {DigestKind::kSha512, nullptr,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
       "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(DigestName(c.kind));
    const std::string text = c.text ? *c.text : "abc";
    EXPECT_EQ(DigestOf(c.kind, text, text.size()), c.abc_or_million);
    // Seven does not divide a 64-byte block, so pieces of the million letters straddle block
    // borders; the last of the 142,858 pieces is a single byte. "abc" still goes in as one piece.
    EXPECT_EQ(DigestOf(c.kind, text, 7), c.abc_or_million);
    EXPECT_EQ(DigestOf(c.kind, "", 1), c.empty);
    // Two hex digits per byte: a 20-byte SHA-1 gives 40.
    EXPECT_EQ(DigestOf(c.kind, text, text.size()).size(), 2 * DigestBytes(c.kind));
  }
}

}  // namespace
}  // namespace kelvaros
