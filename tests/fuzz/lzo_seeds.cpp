// Seeds for the LZO expander fuzz target (lzo_seeds FOLDER): compressed
// records of text, random bytes, zeros, short-distance repeats and far
// repeats, each behind the two bytes that give its exact size.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "transforms/lzo_glue.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The size field has two bytes, low byte first, so data must stay below 65536 bytes: 60000
// (0xEA60) is written as 60 EA.
bool Write(const std::string& path, const Bytes& data) {
  Bytes record(kelvaros::LzoWorstCase(data.size()));
  Bytes work(kelvaros::LzoWorkMemorySize());
  record.resize(kelvaros::LzoCompressWith(data.data(), data.size(), record.data(), work.data()));
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const unsigned char size[2] = {static_cast<unsigned char>(data.size() & 0xFF),
                                 static_cast<unsigned char>(data.size() >> 8)};
  bool ok = std::fwrite(size, 1, 2, file) == 2 &&
            std::fwrite(record.data(), 1, record.size(), file) == record.size();
  // fclose comes first so that the file is closed after a failed write too; an error in its last
  // flush also counts.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !kelvaros::LzoInit()) return 2;
  const std::string folder = argv[1];
  // The fixed seed repeats the same data every run; an added draw changes whatever is drawn later.
  std::mt19937 generator(7);
  auto random = [&](size_t n) {
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(generator());
    return bytes;
  };
  Bytes text;
  static const char* const kWords[] = {"piece ", "join ", "trailer\n", "0x1F3A "};
  while (text.size() < 30000) {
    const std::string word = kWords[generator() % 4];
    text.insert(text.end(), word.begin(), word.end());
  }
  // Three bytes to start with, as the loop looks back 3. About one byte in nine is drawn anew and
  // then recurs every third position.
  Bytes repeats = random(3);
  while (repeats.size() < 5000) {
    repeats.push_back(generator() % 9 == 0 ? static_cast<uint8_t>(generator())
                                           : repeats[repeats.size() - 3]);
  }
  // 16390 is just past 16384, the reach of LZO1X's M3 matches, so these repeats need the
  // longer-distance form. The first one copies far[0].
  Bytes far = random(16390);
  for (size_t i = 0; i < 3000; ++i) far.push_back(far[far.size() - 16390]);
  const struct {
    const char* name;
    Bytes data;
  } seeds[] = {
      {"text", text},        {"random", random(2000)}, {"zeros", Bytes(60000, 0)},
      {"repeats", repeats},  {"far", far},             {"one-byte", Bytes(1, 'x')},
  };
  for (const auto& seed : seeds) {
    if (!Write(folder + "/" + seed.name, seed.data)) return 1;
  }
  return 0;
}
