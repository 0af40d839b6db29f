// The authenticated cipher's glue: known answers (checked independently by
// tests/crypto/check_sealed.py with Python's nacl), round trips at the
// buffer's edges, every kind of tampering in one table, the password check.
#include "transforms/sealed_cipher.h"
#include "tests/unit/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace kelvaros {
namespace {

using Bytes = std::vector<uint8_t>;

// Tests password-based sealing of chunks: a password, salt and cost give a key, and the key with a
// nonce prefix and associated data gives a SealedChunks that seals and opens chunks by index and
// final flag. A sealed chunk is its data plus a tag and does not hold its index or flag, so the
// opener must supply the same ones. The fixture runs SealInit and then derives the known-answer
// key, which its tests share as their starting point. Further tests cover the limits on cost and
// index, concurrent initialisation and string wiping.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  // Testing i + 1 leaves out an unpaired last digit and is false at once for an empty string, with
  // no unsigned underflow.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string ToHex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    // The high half goes first, so 0xa5 becomes "a5", the order FromHex reads.
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}
std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// The known-answer inputs and outputs. tests/crypto/check_sealed.py reads
// these kKat* lines (one string each) and recomputes every output with
// Python's nacl; the outputs were made by this glue and agree with it.
constexpr char kKatPassword[] = "Kelvaros \xe5\xaf\x86\xe7\xa0\x81 pw";  // UTF-8 bytes as given
constexpr char kKatSalt[] = "000102030405060708090a0b0c0d0e0f";
constexpr char kKatPrefix[] = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";
// The fixture derives a key before each of its tests, so raising these costs slows them all, and
// changing either one changes the key and the expected outputs below.
constexpr uint32_t kKatPasses = 2;
constexpr uint32_t kKatMemoryKib = 256;
constexpr char kKatAssociated[] = "trailer and seal header bytes";
// The text matches how the chunk is sealed, as index 0 and not final; the next one is index 1 and
// final.
constexpr char kKatChunk0Plain[] = "The first chunk: more follow.";
constexpr char kKatChunk1Plain[] = "The last one.";
constexpr char kKatKey[] = "d10ef72f9fabe773b102a546479640acb17301549a96a162ff38367fad604542";
// The 29 bytes of text become 45 sealed bytes, the difference being the 16-byte tag; the second
// chunk goes from 13 to 29.
constexpr char kKatChunk0Sealed[] =
    "91ab95adf83ce65dc30c476dac71ecf47fe1270e5b4cfd80d96e2afb796edfd59e0c7ccb5c00361372454ccf80";
constexpr char kKatChunk1Sealed[] = "8d27a7479d6d189fcf9a1712d474946685cac8227abea57a7f0c07f782";
constexpr char kKatCheck[] = "d6a433239c3d24e2a7905c7e203f6cf3845d38a45fbdba0b15a2bb8a775f66d7";

// strlen keeps the terminating zero out of the data, but would also cut a text with a zero byte
// inside.
Bytes Plain(const char* text) { return Bytes(text, text + std::strlen(text)); }

// The output has room for the tag behind the data. A failed Seal is reported but the buffer is
// still returned, since a function with a return value cannot use ASSERT.
Bytes SealOne(const SealedChunks& chunks, uint64_t index, bool final, const Bytes& plain) {
  Bytes out(plain.size() + kSealTagBytes);
  EXPECT_TRUE(chunks.Seal(index, final, plain.data(), plain.size(), out.data()));
  return out;
}

class SealedCipherTest : public ::testing::Test {
 protected:
  // Initialisation comes first, before any derivation. The ASSERTs stop the test here, so no body
  // runs with a key that was not derived.
  void SetUp() override {
    ASSERT_TRUE(SealInit());
    salt_ = FromHex(kKatSalt);
    prefix_ = FromHex(kKatPrefix);
    ASSERT_TRUE(DeriveSealKey(kKatPassword, salt_.data(), {kKatPasses, kKatMemoryKib}, &key_));
  }
  // Both hold raw bytes decoded from the hex constants. The salt goes into the key derivation, the
  // prefix into each SealedChunks.
  Bytes salt_, prefix_;
  SealKey key_;
};

TEST_F(SealedCipherTest, KnownAnswers) {
  // The key is checked first because a wrong key would make the three later outputs wrong as well.
  EXPECT_EQ(ToHex(key_.bytes(), kSealKeyBytes), kKatKey);
  SealedChunks chunks(key_, prefix_.data(), kKatAssociated);
  EXPECT_EQ(ToHex(SealOne(chunks, 0, false, Plain(kKatChunk0Plain))), kKatChunk0Sealed);
  EXPECT_EQ(ToHex(SealOne(chunks, 1, true, Plain(kKatChunk1Plain))), kKatChunk1Sealed);
  uint8_t check[kSealCheckBytes];
  chunks.MakeCheck(check);
  EXPECT_EQ(ToHex(check, sizeof check), kKatCheck);
}

// One buffer of the default size (500 KB), as the split seals it.
constexpr size_t kBuffer = 500 * 1024;

TEST_F(SealedCipherTest, RoundTripsAtTheBufferEdges) {
  SealedChunks chunks(key_, prefix_.data(), kKatAssociated);
  // The sizes are 0, 1, 511,999, 512,000 and 512,001 bytes, so a chunk may be empty or one byte
  // larger than the buffer.
  for (size_t n : {size_t{0}, size_t{1}, kBuffer - 1, kBuffer, kBuffer + 1}) {
    SCOPED_TRACE(n);
    const Bytes plain = test_data::RandomBytes<Bytes>(n, static_cast<uint32_t>(n));
    for (bool final : {false, true}) {
      const Bytes sealed = SealOne(chunks, 7, final, plain);
      // With no data both sides would be empty and equal, so the check that the bytes changed
      // makes sense only from one byte on.
      if (n > 0) {
        EXPECT_NE(Bytes(sealed.begin(), sealed.begin() + n), plain);
      }
      // Open must write n bytes, not the n + 16 it is given, so a tag copied to the output would
      // hit the guard.
      Bytes back(n + 1, 0xEE);  // one guard byte behind
      ASSERT_TRUE(chunks.Open(7, final, sealed.data(), sealed.size(), back.data()));
      EXPECT_EQ(back.back(), 0xEE);
      back.pop_back();
      EXPECT_EQ(back, plain);
    }
  }
}

TEST_F(SealedCipherTest, SealsAndOpensInPlace) {
  SealedChunks chunks(key_, prefix_.data(), kKatAssociated);
  const Bytes plain = test_data::RandomBytes<Bytes>(kBuffer + 1, 3);
  Bytes buffer = plain;
  // Seal writes the tag behind the data, so the buffer must grow before the call. Growing may move
  // the storage, and data() is therefore taken afterwards.
  buffer.resize(plain.size() + kSealTagBytes);
  ASSERT_TRUE(chunks.Seal(2, false, buffer.data(), plain.size(), buffer.data()));
  // Sealing in place must give the same bytes as sealing into a separate buffer; the result
  // depends only on the key, prefix, associated data, index, flag and text.
  EXPECT_EQ(buffer, SealOne(chunks, 2, false, plain));
  ASSERT_TRUE(chunks.Open(2, false, buffer.data(), buffer.size(), buffer.data()));
  // Opening leaves the plain text at the front, and the resize drops the 16 bytes the tag took up.
  buffer.resize(plain.size());
  EXPECT_EQ(buffer, plain);
}

// A set's chunks as the writer seals them: indices 0, 1, ..., the last one
// final. The reader opens what it finds by position, the last as final;
// each case names the first position it must refuse (-1: none).
TEST_F(SealedCipherTest, RefusesEveryKindOfTampering) {
  const std::string associated = kKatAssociated;
  SealedChunks writer(key_, prefix_.data(), associated);
  std::vector<Bytes> plain;
  std::vector<Bytes> set;
  // Chunks 0 to 2 have 1,000 bytes each and the last has 300, and only the last is sealed as
  // final.
  for (size_t i = 0; i < 4; ++i) {
    plain.push_back(test_data::RandomBytes<Bytes>(i == 3 ? 300 : 1000, static_cast<uint32_t>(i)));
    set.push_back(SealOne(writer, i, i == 3, plain[i]));
  }
  // One flipped bit in the prefix stands for another set under the same key, so the prefix alone
  // must keep the sets apart.
  Bytes other_prefix = prefix_;
  other_prefix[0] ^= 1;
  SealedChunks other_set(key_, other_prefix.data(), associated);

  // found is the sequence the reader meets and associated is what the reader is built with, which
  // may differ from what the writer used.
  struct Case {
    const char* what;
    std::vector<Bytes> found;
    std::string associated;
    int refused_at;
  };
  // Works on a copy of the set, so the cases do not affect one another. In a 1,000-byte chunk
  // offset 17 is data and offset 1,015 is the last byte of the tag.
  auto changed = [&](size_t chunk, size_t at) {
    std::vector<Bytes> found = set;
    found[chunk][at] ^= 0x01;
    return found;
  };
  // A case is refused where position or flag first disagrees with the sealing. With the final
  // chunk cut off, chunk 2 is opened as final although it was sealed as not final, so position 2
  // fails. With a chunk added after the end, chunk 3 is no longer last and fails at position 3.
  std::vector<Case> cases = {
      {"untouched", set, associated, -1},
      {"a changed data byte", changed(1, 17), associated, 1},
      {"a changed tag byte", changed(2, 1000 + 15), associated, 2},
      {"a changed byte of the final chunk", changed(3, 0), associated, 3},
      {"two chunks swapped", {set[0], set[2], set[1], set[3]}, associated, 1},
      {"a chunk dropped", {set[0], set[2], set[3]}, associated, 1},
      {"a chunk repeated", {set[0], set[1], set[1], set[2], set[3]}, associated, 2},
      {"the final chunk cut off", {set[0], set[1], set[2]}, associated, 2},
      {"all but the first cut off", {set[0]}, associated, 0},
      {"a chunk after the final one", {set[0], set[1], set[2], set[3], set[3]}, associated, 3},
      {"the final chunk first", {set[3], set[1], set[2], set[0]}, associated, 0},
      {"a final flag on a non-final chunk",
       {set[0], SealOne(writer, 1, true, plain[1]), set[2], set[3]}, associated, 1},
      {"a chunk of another set", {set[0], SealOne(other_set, 1, false, plain[1]), set[2], set[3]},
       associated, 1},
      {"changed associated data", set, "trailer and seal header bytez", 0},
      {"shorter associated data", set, "", 0},
      {"a chunk shorter than its tag", {set[0], Bytes(kSealTagBytes - 1, 0), set[2], set[3]},
       associated, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SealedChunks reader(key_, prefix_.data(), c.associated);
    int refused_at = -1;
    // Reading stops at the first refusal, so chunks behind a bad one are not looked at.
    for (size_t i = 0; i < c.found.size() && refused_at < 0; ++i) {
      const Bytes& chunk = c.found[i];
      const bool final = i + 1 == c.found.size();
      // A chunk shorter than its tag gets an empty output; the plain subtraction would wrap around
      // to a huge size.
      Bytes out(chunk.size() >= kSealTagBytes ? chunk.size() - kSealTagBytes : 0, 0xAA);
      if (!reader.Open(i, final, chunk.data(), chunk.size(), out.data())) {
        // Untouched filler and zeros are both accepted, so Open may leave the output alone or
        // clear it when it refuses.
        refused_at = static_cast<int>(i);
        // Nothing of the refused chunk's plain text comes out.
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xAA || b == 0; }));
      } else {
        // Comparing by position works because a chunk that opens at i must be the one sealed at i.
        EXPECT_EQ(out, plain[i]);
      }
    }
    EXPECT_EQ(refused_at, c.refused_at);
  }
}

TEST_F(SealedCipherTest, ThePasswordCheckTellsAWrongPassword) {
  uint8_t check[kSealCheckBytes];
  SealedChunks(key_, prefix_.data(), kKatAssociated).MakeCheck(check);

  // The right password, under any associated data (a changed header is
  // found by the chunks, not taken for a wrong password).
  EXPECT_TRUE(SealedChunks(key_, prefix_.data(), "").CheckMatches(check));

  // salt_change is XORed into one salt byte, so 0 keeps the salt and 1 flips a single bit.
  struct Case {
    const char* what;
    std::string password;
    uint32_t salt_change;
    SealCost cost;
  };
  // Each case changes one input of the derivation and keeps the others, so a single difference
  // must be enough to give another key.
  for (const Case& c : {Case{"wrong password", "Kelvaros pw", 0, {kKatPasses, kKatMemoryKib}},
                        Case{"one byte more", std::string(kKatPassword) + " ", 0, {kKatPasses, kKatMemoryKib}},
                        Case{"empty password", "", 0, {kKatPasses, kKatMemoryKib}},
                        Case{"another salt", kKatPassword, 1, {kKatPasses, kKatMemoryKib}},
                        Case{"other passes", kKatPassword, 0, {kKatPasses + 1, kKatMemoryKib}},
                        Case{"other memory", kKatPassword, 0, {kKatPasses, kKatMemoryKib * 2}}}) {
    SCOPED_TRACE(c.what);
    Bytes salt = salt_;
    salt[5] ^= static_cast<uint8_t>(c.salt_change);
    SealKey key;
    // Derivation succeeds for a wrong password too, as it has nothing to compare with; only the
    // check value or a chunk's tag shows the mismatch.
    ASSERT_TRUE(DeriveSealKey(c.password, salt.data(), c.cost, &key));
    SealedChunks chunks(key, prefix_.data(), kKatAssociated);
    EXPECT_FALSE(chunks.CheckMatches(check));
    // Its chunks would not open either.
    const Bytes sealed = SealOne(SealedChunks(key_, prefix_.data(), kKatAssociated), 0, true, Plain("x"));
    uint8_t out[1];
    // Index, flag, prefix and associated data all match the sealing here, so only the different
    // key can cause the refusal.
    EXPECT_FALSE(chunks.Open(0, true, sealed.data(), sealed.size(), out));
  }

  // A changed check value is refused too.
  for (size_t at : {size_t{0}, kSealCheckBytes - 1}) {
    uint8_t changed[kSealCheckBytes];
    std::memcpy(changed, check, sizeof changed);
    changed[at] ^= 0x80;
    EXPECT_FALSE(SealedChunks(key_, prefix_.data(), "").CheckMatches(changed));
  }
}

TEST(SealCostTest, AReaderAcceptsOnlyBoundedCosts) {
  struct Case {
    SealCost cost;
    bool acceptable;
  };
  // The limits are inclusive: the smallest and largest pairs are accepted, while zero passes or
  // one step beyond a limit is refused. 0xFFFFFFFF KiB is nearly 4 TiB and would overflow 32 bits
  // if converted to bytes.
  for (const Case& c : {Case{kSealDefaultCost, true}, Case{{1, kSealMinMemoryKib}, true},
                        Case{{kSealMaxPasses, kSealMaxMemoryKib}, true}, Case{{0, 65536}, false},
                        Case{{kSealMaxPasses + 1, 65536}, false},
                        Case{{2, kSealMinMemoryKib - 1}, false},
                        Case{{2, kSealMaxMemoryKib + 1}, false}, Case{{2, 0xFFFFFFFF}, false}}) {
    SCOPED_TRACE(testing::Message() << c.cost.passes << " passes, " << c.cost.memory_kib << " KiB");
    EXPECT_EQ(SealCostAcceptable(c.cost), c.acceptable);
  }
  // An unacceptable cost derives nothing, whatever memory there is.
  SealKey key;
  const uint8_t salt[kSealSaltBytes] = {};
  EXPECT_FALSE(DeriveSealKey("pw", salt, {2, 0xFFFFFFFF}, &key));
}

TEST(SealedChunksTest, AnIndexBeyondTheNonceIsRefused) {
  // The key is not derived from a password here; sealing and opening use the same object, so only
  // the index decides the outcome.
  SealKey key;
  const uint8_t prefix[kSealNoncePrefixBytes] = {};
  SealedChunks chunks(key, prefix, "");
  uint8_t out[kSealTagBytes];
  // Indices run from 0 to kSealMaxChunks - 1, so this is the last usable one. With no data the
  // input may be null, and the output is the tag alone.
  EXPECT_TRUE(chunks.Seal(kSealMaxChunks - 1, true, nullptr, 0, out));
  EXPECT_TRUE(chunks.Open(kSealMaxChunks - 1, true, out, sizeof out, nullptr));
  EXPECT_FALSE(chunks.Seal(kSealMaxChunks, true, nullptr, 0, out));
  // The index's top byte would otherwise land on the kind byte.
  EXPECT_FALSE(chunks.Open(kSealMaxChunks, true, out, sizeof out, nullptr));
}

// sodium_init runs once whichever thread comes first; the random source
// then gives a new salt each time.
TEST(SealInitTest, FromSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  // All four salts exist before the first thread starts and the vector is not resized, so the
  // references held by the threads stay valid. Each thread writes only its own salt.
  std::vector<Bytes> salts(4, Bytes(kSealSaltBytes));
  std::atomic<int> ready{0};
  for (Bytes& salt : salts) {
    threads.emplace_back([&] {
      // The counter is shared and therefore atomic; it goes up only if both initialisation and the
      // random fill succeed.
      if (SealInit() && SealRandomBytes(salt.data(), salt.size())) ++ready;
    });
  }
  // The joins must come before the salts are read, since the threads write them without a lock.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(ready.load(), 4);
  for (size_t i = 0; i < salts.size(); ++i) {
    // An all-zero salt would mean the buffer was never filled; by chance it is as good as
    // impossible.
    EXPECT_NE(salts[i], Bytes(kSealSaltBytes, 0));
    // Taking j below i compares each of the six pairs once and never a salt with itself.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(salts[i], salts[j]);
  }
}

TEST(WipeTest, WipeStringEmptiesIt) {
  // Forty characters exceed the inline buffer of the common standard libraries, so the text lives
  // in heap storage.
  std::string secret(40, 'p');
  WipeString(&secret);
  EXPECT_TRUE(secret.empty());
}

}  // namespace
}  // namespace kelvaros
