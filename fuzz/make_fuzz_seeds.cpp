// Writes starting inputs for the fuzz targets, made with the project's Exif
// builder: DIRECTORY/parse_from (JPEG images), DIRECTORY/parse_segment (Exif
// data) and DIRECTORY/structured (choice bytes).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "exif_builder.h"

namespace {

using exiftest::Bytes;
using exiftest::Exif;

Exif fullCamera(bool little) {
  Exif exif(little);
  exif.ifd0.shortValue(0x0102, 8)
      .ascii(0x010E, "description")
      .ascii(0x010F, "Canon")
      .ascii(0x0110, "Canon EOS 40D")
      .shortValue(0x0112, 6)
      .ascii(0x0131, "Firmware")
      .ascii(0x0132, "2008:07:31 10:38:11")
      .ascii(0x8298, "(c)");
  exif.exifIfd()
      .rational(0x829A, 1, 160)
      .rational(0x829D, 71, 10)
      .shortValue(0x8827, 100)
      .ascii(0x9003, "2008:05:30 15:56:01")
      .ascii(0x9004, "2008:05:30 15:56:01")
      .rational(0x9201, 7, 1)
      .rational(0x9204, 0, 1)
      .rational(0x9206, 3, 1)
      .shortValue(0x9207, 5)
      .shortValue(0x9209, 16)
      .rational(0x920A, 135, 1)
      .ascii(0x9291, "00")
      .longValue(0xA002, 3888)
      .shortValue(0xA003, 2592)
      .shortValue(0xA405, 216);
  exif.gpsIfd()
      .fieldBytes(1, exiftest::ASCII, 2, "S")
      .rationals(2, {{10, 1}, {1, 1}, {12, 1}})
      .fieldBytes(3, exiftest::ASCII, 2, "W")
      .rationals(4, {{100, 1}, {30, 1}, {0, 0}})
      .fieldBytes(5, exiftest::BYTE, 1, Bytes(1, '\1'))
      .rational(6, 987, 10);
  return exif;
}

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
    Exif full = fullCamera(little);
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
