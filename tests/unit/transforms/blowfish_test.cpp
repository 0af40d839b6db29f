// Blowfish: the published test vectors, ECB behaviour, padding and misuse.
#include "transforms/blowfish.h"
#include "tests/unit/random_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace kelvaros {
namespace {

// Drives BlowfishCipher through its public calls and compares what comes back with fixed answers
// or with a second run of the same cipher. The hex helpers turn table text into bytes and results
// back into text, so a mismatch prints readably. Where no fixed answer is needed, keys and data
// come from a seeded generator, and the expected value is built from the input or by another call.
// No test leaves anything behind for the next: each builds its own cipher and buffers, so they can
// run in any order. Refusals are expected as BlowfishError, with the message compared exactly.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // A trailing odd digit is dropped: "ABC" gives the single byte AB. Writing i + 1 < size() also
  // keeps an empty string from wrapping the unsigned bound.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Upper case, high nibble first, because results are compared as text with the tables here: 0x4E
// gives "4E", and a lower-case table entry would fail.
std::string ToHex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (size_t i = 0; i < n; ++i) {
    hex += kDigits[p[i] >> 4];
    hex += kDigits[p[i] & 15];
  }
  return hex;
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  return test_data::RandomBytes<std::vector<uint8_t>>(n, seed);
}

// Callers pass temporaries such as FromHex(...), whose bytes are gone when the statement ends, so
// the constructor has to take all it needs from the key.
BlowfishCipher MakeCipher(const std::vector<uint8_t>& key) {
  return BlowfishCipher(key.data(), key.size());
}

// Eric Young's ECB test vectors, published with the algorithm
// (key, plaintext, ciphertext; 8-byte keys).
struct EcbVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// The rows for key FEDCBA9876543210 with plaintext 0123456789ABCDEF, and for key 0123456789ABCDEF
// with 1111111111111111 and 0000000000000000, reappear as expected values in later tests.
const EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(BlowfishTest, PublishedEcbVectors) {
  for (const EcbVector& v : kEcbVectors) {
    BlowfishCipher cipher = MakeCipher(FromHex(v.key));
    std::vector<uint8_t> block = FromHex(v.plain);
    // Input and output are the same buffer, so the decryption below starts from the ciphertext
    // just produced and must lead back to v.plain.
    cipher.Encrypt(block.data(), block.data(), block.size());
    EXPECT_EQ(ToHex(block.data(), block.size()), v.cipher) << "key " << v.key;
    cipher.Decrypt(block.data(), block.data(), block.size());
    EXPECT_EQ(ToHex(block.data(), block.size()), v.plain) << "key " << v.key;
  }
}

// The block functions take the halves as numbers: the first byte of a block
// is the most significant byte of the left half.
TEST(BlowfishTest, BlockHalvesAreBigEndian) {
  // Same key and block as a row of kEcbVectors, whose ciphertext 0ACEAB0FC6A0A28D splits into the
  // two halves expected here. Halves swapped or read in little-endian order would give other
  // numbers.
  BlowfishCipher cipher = MakeCipher(FromHex("FEDCBA9876543210"));
  uint32_t left = 0x01234567u;
  uint32_t right = 0x89ABCDEFu;
  cipher.EncryptBlock(&left, &right);
  EXPECT_EQ(left, 0x0ACEAB0Fu);
  EXPECT_EQ(right, 0xC6A0A28Du);
  cipher.DecryptBlock(&left, &right);
  EXPECT_EQ(left, 0x01234567u);
  EXPECT_EQ(right, 0x89ABCDEFu);
}

// Eric Young's variable-key-length vectors: plaintext FEDCBA9876543210
// under the first 1..24 bytes of F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677.
TEST(BlowfishTest, PublishedVariableKeyLengthVectors) {
  const std::vector<uint8_t> key =
      FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  const char* const expected[24] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3",
      "BE1E639408640F05", "B39E44481BDB1E6E", "9457AA83B1928C0D",
      "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577",
      "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
      "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
      "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B",
      "AFD5AED1C1BC96A8", "10851C0E3858DA9F", "E6F51ED79B9DB21F",
      "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
  };
  for (size_t length = 1; length <= 24; ++length) {
    // Built directly, since MakeCipher would pass all 24 bytes. Length 1 uses only F0 and expects
    // expected[0]; length 8 uses F0E1D2C3B4A59687 and expects expected[7], E87A244E2CC85E82.
    BlowfishCipher cipher(key.data(), length);
    std::vector<uint8_t> block = FromHex("FEDCBA9876543210");
    cipher.Encrypt(block.data(), block.data(), block.size());
    EXPECT_EQ(ToHex(block.data(), block.size()), expected[length - 1])
        << "key length " << length;
  }
}

// One cipher serves all the lengths and both directions, so this also fails if a call leaves state
// in the cipher that alters the next one. Every length is a multiple of 8, as other lengths throw.
TEST(BlowfishTest, RoundTripsAnyMultipleOfEightInPlaceAndApart) {
  const auto key = RandomBytes(16, 1);
  BlowfishCipher cipher = MakeCipher(key);
  for (size_t length : {size_t{8}, size_t{16}, size_t{24}, size_t{4096},
                        size_t{409600}, size_t{1000000}}) {
    const auto plain = RandomBytes(length, static_cast<uint32_t>(length));
    std::vector<uint8_t> apart(length);
    cipher.Encrypt(plain.data(), apart.data(), length);
    // Without this, an Encrypt that merely copied its input would pass the remaining comparisons.
    EXPECT_NE(apart, plain);
    std::vector<uint8_t> in_place = plain;
    cipher.Encrypt(in_place.data(), in_place.data(), length);
    EXPECT_EQ(in_place, apart) << "length " << length;
    cipher.Decrypt(in_place.data(), in_place.data(), length);
    EXPECT_EQ(in_place, plain) << "length " << length;
  }
}

// ECB: equal plaintext blocks at multiples of 8 give equal ciphertext, and
// each block is enciphered alone (no chaining from the previous one).
TEST(BlowfishTest, EcbEnciphersEachBlockAlone) {
  BlowfishCipher cipher = MakeCipher(FromHex("0123456789ABCDEF"));
  std::vector<uint8_t> buffer = FromHex(
      "1111111111111111" "0000000000000000" "1111111111111111");
  cipher.Encrypt(buffer.data(), buffer.data(), buffer.size());
  // The middle block differs from its neighbours, so with any chaining the third block would not
  // repeat the first one's ciphertext.
  EXPECT_EQ(ToHex(buffer.data(), buffer.size()),
            "61F9C3802281B096" "245946885754369A" "61F9C3802281B096");
}

// The length passed is that of the data, 13, yet 16 bytes are written: the caller's buffer must
// have room for the rounded length. If the 0xEE bytes were enciphered instead of zeros, the second
// block would differ from the expected one.
TEST(BlowfishTest, EncryptPaddedZeroFillsToTheNextMultipleOfEight) {
  BlowfishCipher cipher = MakeCipher(RandomBytes(16, 2));
  const auto data = RandomBytes(13, 3);
  std::vector<uint8_t> buffer(16, 0xEE);  // junk where the padding goes
  std::memcpy(buffer.data(), data.data(), 13);
  cipher.EncryptPadded(buffer.data(), 13);

  std::vector<uint8_t> expected(16, 0);
  std::memcpy(expected.data(), data.data(), 13);
  cipher.Encrypt(expected.data(), expected.data(), 16);
  EXPECT_EQ(buffer, expected);

  // Decryption takes the rounded length and does not strip the padding, so a caller who needs the
  // 13 has to keep it separately.
  cipher.DecryptPadded(buffer.data(), 16);
  std::vector<uint8_t> restored(16, 0);
  std::memcpy(restored.data(), data.data(), 13);
  EXPECT_EQ(buffer, restored);  // the 13 bytes, then three zeros
}

TEST(BlowfishTest, PaddedCallsTouchOnlyTheRoundedLength) {
  BlowfishCipher cipher = MakeCipher(RandomBytes(16, 4));
  struct Case {
    size_t n;
    size_t rounded;
  };
  // Covers both sides of a block border: 7 rounds up to 8, 8 stays 8 with no extra block of
  // padding, and 9 becomes 16.
  for (Case c : {Case{1, 8}, Case{7, 8}, Case{8, 8}, Case{9, 16},
                 Case{409599, 409600}}) {
    // Eight spare bytes, one whole block, so that rounding up one block too far shows as a change
    // in them.
    std::vector<uint8_t> buffer = RandomBytes(c.rounded + 8, 5);
    const std::vector<uint8_t> original = buffer;
    cipher.EncryptPadded(buffer.data(), c.n);
    EXPECT_TRUE(std::equal(buffer.begin() + c.rounded, buffer.end(),
                           original.begin() + c.rounded))
        << "bytes beyond " << c.rounded << " changed for n = " << c.n;
    // Only the first n bytes are compared afterwards, because those from n up to the rounded
    // length come back as zeros, not as the original junk.
    cipher.DecryptPadded(buffer.data(), c.rounded);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.n,
                           original.begin()))
        << "n = " << c.n;
  }
}

// Zero is already a multiple of 8 and needs no padding, but plain Encrypt and Decrypt throw for
// length 0, so the padded calls must not pass it straight on.
TEST(BlowfishTest, PaddedCallsWithZeroLengthDoNothing) {
  BlowfishCipher cipher = MakeCipher(RandomBytes(16, 6));
  std::vector<uint8_t> buffer = RandomBytes(8, 7);
  const std::vector<uint8_t> original = buffer;
  EXPECT_NO_THROW(cipher.EncryptPadded(buffer.data(), 0));
  EXPECT_NO_THROW(cipher.DecryptPadded(buffer.data(), 0));
  EXPECT_EQ(buffer, original);
}

TEST(BlowfishTest, KeyIsCutAfter56Bytes) {
  const auto long_key = RandomBytes(60, 8);
  const auto plain = RandomBytes(64, 9);
  // Enciphers the same 64 bytes under the first key_length bytes of one long key, so two results
  // can differ only through the key bytes used.
  auto encrypt_with_first = [&](size_t key_length) {
    BlowfishCipher cipher(long_key.data(), key_length);
    std::vector<uint8_t> out(plain.size());
    cipher.Encrypt(plain.data(), out.data(), out.size());
    return out;
  };
  EXPECT_EQ(encrypt_with_first(57), encrypt_with_first(56));
  EXPECT_EQ(encrypt_with_first(60), encrypt_with_first(56));
  // ...and the 56th byte still counts.
  EXPECT_NE(encrypt_with_first(56), encrypt_with_first(55));
}

TEST(BlowfishTest, EmptyKeyIsRefused) {
  // A valid pointer with length 0, so the refusal depends on the length alone.
  const uint8_t key[1] = {0x42};
  try {
    BlowfishCipher cipher(key, 0);
    FAIL() << "no exception for an empty key";
  } catch (const BlowfishError& error) {
    // The message means "key length error". It is compared byte for byte, so a change of wording
    // or encoding on either side fails here.
    EXPECT_STREQ(error.what(), "密钥长度错误");
  }
}

TEST(BlowfishTest, BadLengthIsRefusedAndOutputUntouched) {
  BlowfishCipher cipher = MakeCipher(RandomBytes(16, 10));
  const auto in = RandomBytes(32, 11);
  // Besides 0 and lengths below one block, 12 and 31 contain whole blocks: code that enciphered
  // those before noticing the odd tail would overwrite the 0x5A fill.
  for (size_t length : {size_t{0}, size_t{12}, size_t{1}, size_t{7},
                        size_t{31}}) {
    for (bool decrypt : {false, true}) {
      std::vector<uint8_t> out(32, 0x5A);
      try {
        if (decrypt) {
          cipher.Decrypt(in.data(), out.data(), length);
        } else {
          cipher.Encrypt(in.data(), out.data(), length);
        }
        // ADD_FAILURE, unlike FAIL, does not return, so the output check below and the remaining
        // lengths still run.
        ADD_FAILURE() << "no exception for length " << length;
      } catch (const BlowfishError& error) {
        EXPECT_STREQ(error.what(), "缓存长度错误");
      }
      EXPECT_EQ(out, std::vector<uint8_t>(32, 0x5A))
          << "output written for length " << length;
    }
  }
}

}  // namespace
}  // namespace kelvaros
