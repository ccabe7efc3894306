// The photos that the tests rename: JPEG files with Exif date fields.
#ifndef PHOTONYM_TESTS_PHOTOS_H
#define PHOTONYM_TESTS_PHOTOS_H

#include <string>

#include "kit/exif_builder.h"

namespace photonymtest {

// A JPEG whose Exif data holds the three date fields (an empty one is left out).
inline std::string photo(const std::string& original, const std::string& digitized = "",
                         const std::string& modified = "", bool little = true) {
  exiftest::Exif exif(little);
  exif.ifd0.ascii(0x010F, "Canon").ascii(0x0110, "Canon EOS 40D");
  if (!modified.empty()) exif.ifd0.ascii(0x0132, modified, false);
  if (!original.empty() || !digitized.empty()) {
    exiftest::Ifd& sub = exif.exifIfd();
    if (!original.empty()) sub.ascii(0x9003, original, false);
    if (!digitized.empty()) sub.ascii(0x9004, digitized, false);
  }
  return exiftest::jpeg(exif.data());
}

// A date text with the NUL that ends it in the file.
inline std::string date(const std::string& text) { return text + std::string(1, '\0'); }

// The photo that most tests rename: taken 2013:05:12 14:22:33, it becomes
// 2013-05-12_1422-NNN.jpg.
inline const std::string kPhoto = photo(date("2013:05:12 14:22:33"));
// Another, taken 2014:07:19 18:03:12: 2014-07-19_1803-NNN.jpg.
inline const std::string kOther = photo(date("2014:07:19 18:03:12"));

}  // namespace photonymtest

#endif
