// Writes starting inputs for the fuzz targets, made with the project's Exif
// builder: DIRECTORY/parse_from (JPEG images), DIRECTORY/parse_segment (Exif
// data), DIRECTORY/structured (choice bytes), DIRECTORY/shown_name (file
// names), DIRECTORY/record_line (a name's length, the name, a JPEG image) and
// DIRECTORY/sidecar_record (a record of a photo and its companion).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  for (const char* sub : {"parse_from", "parse_segment", "structured", "shown_name", "record_line", "sidecar_record"})
    std::filesystem::create_directories(dir / sub);
  const char* const names[] = {"IMG_0042.JPG", "photos/DSC.jpg", "a-> b : c, d.jpg", "\"q\".jpg",
                               "x\ny\x1b[2J.jpg", "C\2331m.jpg", "caf\xc3\xa9.jpg", "IGNORE: x.jpg"};
  for (std::size_t k = 0; k < std::size(names); ++k) {
    write(dir / "shown_name" / ("name-" + std::to_string(k)), names[k]);
    Exif dated(k % 2 == 0);
    dated.exifIfd().ascii(0x9003, k % 3 == 0 ? "2013:05:12 14:22:33" : "20\xc3\xa9:05:12 1\x9b:22:33");
    std::string name = names[k];
    write(dir / "record_line" / ("line-" + std::to_string(k)),
          std::string(1, static_cast<char>(name.size())) + name + exiftest::jpeg(dated.data()));
    write(dir / "sidecar_record" / ("record-" + std::to_string(k)),
          std::string(name) + "-> 2013-05-12_1422-042.jpg\nIMG_0042.CR2-> 2013-05-12_1422-042.CR2\n");
  }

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
