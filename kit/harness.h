// The bodies of the fuzz targets, shared with the regression replay in the
// tests. Each one checks, besides the sanitizers' findings, that the status
// is one of the five codes and that parsing from a partly loaded buffer gives
// exactly what the whole buffer gives.
#ifndef PHOTONYM_KIT_HARNESS_H
#define PHOTONYM_KIT_HARNESS_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exif.h"
#include "kit/record_compare.h"
#include "kit/structured_input.h"

namespace exiffuzz {

inline void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
  }
}

inline bool isStatus(int s) { return s == EXIF_OK || (s >= EXIF_ERR_NOT_JPEG && s <= EXIF_ERR_CORRUPT); }

// Parses `bytes` whole, then with only the first `loaded` bytes present (in a
// buffer of exactly that size, so that a read beyond them is caught), and
// checks that the outcome and the record are the same.
inline void checkPrefix(const std::vector<unsigned char>& bytes, const EXIFInfo& whole, int status,
                        std::size_t loaded) {
  if (loaded > bytes.size()) loaded = bytes.size();
  std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(loaded));
  EXIFInfo partial;
  int partialStatus = -1;
  auto length = static_cast<unsigned>(bytes.size());
  if (!partial.parsePrefix(prefix.data(), static_cast<unsigned>(loaded), length, partialStatus)) {
    require(loaded < bytes.size(), "parsePrefix asked for more with every byte loaded");
    return;
  }
  require(partialStatus == status, "parsePrefix status differs");
  require(exiftest::firstDifference(partial, whole).empty(), "parsePrefix record differs");
}

inline void parseImage(const std::vector<unsigned char>& bytes, std::uint64_t seed) {
  EXIFInfo whole;
  int status = whole.parseFrom(bytes.data(), static_cast<unsigned>(bytes.size()));
  require(isStatus(status), "parseFrom status");
  EXIFInfo again;
  require(again.parseFrom(bytes.data(), static_cast<unsigned>(bytes.size())) == status, "parseFrom repeat");
  require(exiftest::firstDifference(again, whole).empty(), "parseFrom repeat record");
  if (bytes.empty()) return;
  checkPrefix(bytes, whole, status, static_cast<std::size_t>(seed % (bytes.size() + 1)));
  checkPrefix(bytes, whole, status, bytes.size() / 2);
  checkPrefix(bytes, whole, status, bytes.size() - 1);
}

inline void parseSegment(const std::uint8_t* data, std::size_t size) {
  std::vector<unsigned char> copy(data, data + size);  // exactly sized, so ASan sees any overread
  EXIFInfo info;
  require(isStatus(info.parseFromEXIFSegment(copy.empty() ? nullptr : copy.data(), static_cast<unsigned>(size))),
          "parseFromEXIFSegment status");
}

inline void fuzzParseFrom(const std::uint8_t* data, std::size_t size) {
  std::uint64_t seed = size ? data[0] * 131u + data[size - 1] : 0;
  parseImage(std::vector<unsigned char>(data, data + size), seed);
}

inline void fuzzSegment(const std::uint8_t* data, std::size_t size) {
  parseSegment(data, size);
  // The same bytes behind an APP1 marker, as a whole image.
  std::vector<unsigned char> image = {0xFF,
                                      0xD8,
                                      0xFF,
                                      0xE1,
                                      static_cast<unsigned char>((size + 2) >> 8 & 0xFF),
                                      static_cast<unsigned char>((size + 2) & 0xFF)};
  image.insert(image.end(), data, data + size);
  parseImage(image, size);
}

inline void fuzzStructured(const std::uint8_t* data, std::size_t size) {
  StructuredInput input = buildStructured(data, size);
  parseSegment(reinterpret_cast<const std::uint8_t*>(input.exif.data()), input.exif.size());
  parseImage(std::vector<unsigned char>(input.image.begin(), input.image.end()), input.seed);
}

}  // namespace exiffuzz

#endif
