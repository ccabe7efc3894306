// Field-by-field comparison of two Exif records; doubles compare bit for bit,
// so that -0.0 and 0.0 differ.
#ifndef PHOTONYM_KIT_RECORD_COMPARE_H
#define PHOTONYM_KIT_RECORD_COMPARE_H

#include <cstring>
#include <string>

#include "exif.h"

namespace exiftest {

// A NaN equals another with the same bits here, whereas == would call a NaN different even from
// itself and so report two identical records as different.
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The name of the first field in which the records differ, or "" when none.
inline std::string firstDifference(const EXIFInfo& a, const EXIFInfo& b) {
// Returns from the enclosing function with the field's own name as text, so it works only where
// records a and b are in scope. Strings compare by full length: "Canon" with its stored NUL (6
// bytes) differs from "Canon" without it (5).
#define PHOTONYM_SAME(f) \
  if (!(a.f == b.f)) return #f
#define PHOTONYM_SAME_BITS(f) \
  if (!sameBits(a.f, b.f)) return #f
  // A field of EXIFInfo left out of this list could differ unnoticed, so a new one needs a line
  // here, with the bitwise form for a double.
  PHOTONYM_SAME(ByteOrder);
  PHOTONYM_SAME(ImageDescription);
  PHOTONYM_SAME(Make);
  PHOTONYM_SAME(Model);
  PHOTONYM_SAME(Orientation);
  PHOTONYM_SAME(BitsPerSample);
  PHOTONYM_SAME(Software);
  PHOTONYM_SAME(DateTime);
  PHOTONYM_SAME(DateTimeOriginal);
  PHOTONYM_SAME(DateTimeDigitized);
  PHOTONYM_SAME(SubSecTimeOriginal);
  PHOTONYM_SAME(Copyright);
  PHOTONYM_SAME_BITS(ExposureTime);
  PHOTONYM_SAME_BITS(FNumber);
  PHOTONYM_SAME(ISOSpeedRatings);
  PHOTONYM_SAME_BITS(ShutterSpeedValue);
  PHOTONYM_SAME_BITS(ExposureBiasValue);
  PHOTONYM_SAME_BITS(SubjectDistance);
  PHOTONYM_SAME_BITS(FocalLength);
  PHOTONYM_SAME(FocalLengthIn35mmFilm);
  PHOTONYM_SAME(Flash);
  PHOTONYM_SAME(MeteringMode);
  PHOTONYM_SAME(PixelXDimension);
  PHOTONYM_SAME(PixelYDimension);
  // The first mismatch ends the comparison: records that differ in both GPSLatitudeDecimal and
  // GPSLatitudeRef report only GPSLatitudeDecimal.
  PHOTONYM_SAME_BITS(GPSLatitudeDecimal);
  PHOTONYM_SAME_BITS(GPSLongitudeDecimal);
  PHOTONYM_SAME_BITS(GPSAltitudeValue);
  PHOTONYM_SAME(GPSAltitudeRef);
  PHOTONYM_SAME_BITS(GPSLatitudeDegrees);
  PHOTONYM_SAME_BITS(GPSLatitudeMinutes);
  PHOTONYM_SAME_BITS(GPSLatitudeSeconds);
  PHOTONYM_SAME(GPSLatitudeRef);
  PHOTONYM_SAME_BITS(GPSLongitudeDegrees);
  PHOTONYM_SAME_BITS(GPSLongitudeMinutes);
  PHOTONYM_SAME_BITS(GPSLongitudeSeconds);
  PHOTONYM_SAME(GPSLongitudeRef);
#undef PHOTONYM_SAME
#undef PHOTONYM_SAME_BITS
  // The harness takes an empty result as equality.
  return "";
}

}  // namespace exiftest

#endif
