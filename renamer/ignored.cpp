/*
 * Turns a reason for passing over a file into its IGNORE line in the record. One table serves two
 * lookups: ignored_for_status searches it by Exif status to find the reason, and print_ignored
 * searches it by reason to find the words that go around the detail and the path.
 */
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
  const char* after_detail;  // the text between the detail and the path; null for a reason without a detail
};

constexpr int kNoStatus = -1;

constexpr Reason kReasons[] = {
    {Ignored::kNotJpg, kNoStatus, "not .jpg, ", nullptr},
    {Ignored::kCannotOpen, kNoStatus, "can not open file ", nullptr},
    {Ignored::kCannotRead, kNoStatus, "can't read file  ", nullptr},
    {Ignored::kNotJpeg, EXIF_ERR_NOT_JPEG, "data is not a jpg file, ", nullptr},
    {Ignored::kNoExif, EXIF_ERR_NOT_FOUND, "no exif information found, ", nullptr},
    {Ignored::kByteOrder, EXIF_ERR_BYTE_ORDER, "unknown byte alignment, ", nullptr},
    {Ignored::kCorrupt, EXIF_ERR_CORRUPT, "exif data corrupted, ", nullptr},
    {Ignored::kParseError, kNoStatus, "Error parsing EXIF: code ", ", "},
    {Ignored::kNoDate, kNoStatus, "no date information for ", nullptr},
    {Ignored::kUnsupportedDate, kNoStatus, "unsupported exif date format ", ", "},
    {Ignored::kCannotOpenRecord, kNoStatus, "can not open record ", nullptr},
    {Ignored::kCannotReadRecord, kNoStatus, "can't read record ", nullptr},
    {Ignored::kLineDoesNotParse, kNoStatus, "line ", " does not parse, "},
    {Ignored::kNotOneDirectory, kNoStatus, "names in different directories, ", nullptr},
    {Ignored::kNoDateName, kNoStatus, "neither name is a date name, ", nullptr},
    {Ignored::kNoLongerThere, kNoStatus, "no longer there, ", nullptr},
    {Ignored::kNotThePhoto, kNoStatus, "not the photo that was renamed, ", nullptr},
};

const Reason& reason(Ignored why) {
  for (const Reason& r : kReasons)
    if (r.why == why) return r;
  // Reached by a value that has no row, such as Ignored::kNone, which is then worded as "not
  // .jpg".
  return kReasons[0];
}

}  // namespace

// A status without a row becomes kParseError. The test against kNoStatus keeps a status of -1 from
// matching the first row and coming back as kNotJpg.
Ignored ignored_for_status(int status) {
  for (const Reason& r : kReasons)
    if (r.status != kNoStatus && r.status == status) return r.why;
  return Ignored::kParseError;
}

void print_ignored(Ignored why, const char* path, std::string_view detail) {
  const Reason& r = reason(why);
  std::string lead = r.text;
  // For kParseError with the detail "7" the lead becomes "Error parsing EXIF: code 7, ". Where
  // after_detail is null, the detail is dropped.
  if (r.after_detail) lead.append(detail).append(r.after_detail);
  // The lead is passed as an argument, so a % in a date text is not taken for a format.
  print_line("IGNORE: %s%s\n", lead.c_str(), Shown(path).c_str());
}
