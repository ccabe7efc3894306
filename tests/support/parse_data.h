// The reader called on bytes the test kit made.
#ifndef PHOTONYM_TESTS_PARSE_DATA_H
#define PHOTONYM_TESTS_PARSE_DATA_H

#include "exif.h"
#include "kit/exif_builder.h"

namespace exiftest {

// Parses Exif data as Exif::data() gives it, from its "Exif\0\0" signature.
inline int parseData(EXIFInfo& info, const Bytes& data) {
  return info.parseFromEXIFSegment(reinterpret_cast<const unsigned char*>(data.data()),
                                   static_cast<unsigned>(data.size()));
}

}  // namespace exiftest

#endif
