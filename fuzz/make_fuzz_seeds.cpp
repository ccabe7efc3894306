// Writes starting inputs for the fuzz targets, made with the project's Exif
// builder: DIRECTORY/parse_from (JPEG images), DIRECTORY/parse_segment (Exif
// data) and DIRECTORY/structured (choice bytes).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/exif_builder.h"

namespace {

using exiftest::Bytes;
using exiftest::Exif;

void write(const std::filesystem::path& path, const Bytes& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  for (const char* sub : {"parse_from", "parse_segment", "structured"}) std::filesystem::create_directories(dir / sub);

  for (bool little : {true, false}) {
    std::string order = little ? "ii" : "mm";
    Exif full = exiftest::sampleCamera(little, true);
    write(dir / "parse_from" / (order + "-camera.jpg"), exiftest::jpeg(full.data()));
    write(dir / "parse_from" / (order + "-after-comment.jpg"), exiftest::jpeg(full.data(), exiftest::comment(100)));
    write(dir / "parse_segment" / (order + "-camera.exif"), full.data());
    Exif empty(little);
    write(dir / "parse_segment" / (order + "-empty.exif"), empty.data());
    Exif odd(little);
    odd.ifd0.raw(0x010F, exiftest::ASCII, 5, 0xFFFFFFFAu).raw(0x8769, exiftest::LONG, 1, 0xFFFFFFF0u);
    write(dir / "parse_segment" / (order + "-far-offsets.exif"), odd.data());
  }
  // Choice bytes: byte order, then for each directory an entry count and the
  // entries' choices; the rest is the value pool.
  std::uint32_t state = 12345;
  for (int k = 0; k < 16; ++k) {
    Bytes choices;
    for (int i = 0; i < 64 + 16 * k; ++i) {
      state = state * 1103515245u + 12345u;
      choices.push_back(static_cast<char>(state >> 16));
    }
    write(dir / "structured" / ("random-" + std::to_string(k)), choices);
  }
  return 0;
}
