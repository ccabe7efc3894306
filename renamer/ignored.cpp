#include "ignored.h"

#include <string>

#include "exif.h"
#include "output.h"
#include "shown.h"

namespace {

struct Reason {
  Ignored why;
  int status;  // the Exif status that gives it, or kNoStatus
  const char* text;
  bool detail;  // whether the text is followed by a detail and ", "
};

constexpr int kNoStatus = -1;

constexpr Reason kReasons[] = {
    {Ignored::kNotJpg, kNoStatus, "not .jpg, ", false},
    {Ignored::kCannotOpen, kNoStatus, "can not open file ", false},
    {Ignored::kCannotRead, kNoStatus, "can't read file  ", false},
    {Ignored::kNotJpeg, EXIF_ERR_NOT_JPEG, "data is not a jpg file, ", false},
    {Ignored::kNoExif, EXIF_ERR_NOT_FOUND, "no exif information found, ", false},
    {Ignored::kByteOrder, EXIF_ERR_BYTE_ORDER, "unknown byte alignment, ", false},
    {Ignored::kCorrupt, EXIF_ERR_CORRUPT, "exif data corrupted, ", false},
    {Ignored::kParseError, kNoStatus, "Error parsing EXIF: code ", true},
    {Ignored::kNoDate, kNoStatus, "no date information for ", false},
    {Ignored::kUnsupportedDate, kNoStatus, "unsupported exif date format ", true},
};

const Reason& reason(Ignored why) {
  for (const Reason& r : kReasons)
    if (r.why == why) return r;
  return kReasons[0];
}

}  // namespace

Ignored ignored_for_status(int status) {
  for (const Reason& r : kReasons)
    if (r.status != kNoStatus && r.status == status) return r.why;
  return Ignored::kParseError;
}

void print_ignored(Ignored why, const char* path, std::string_view detail) {
  const Reason& r = reason(why);
  std::string lead = r.text;
  if (r.detail) lead.append(detail).append(", ");
  print_line("IGNORE: %s%s\n", lead.c_str(), Shown(path).c_str());
}
