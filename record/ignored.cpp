#include "record/ignored.h"

#include <string>

#include "record/names.h"
#include "record/words.h"
#include "record/writer.h"

namespace {

struct Reason {
  Ignored why;
  const char* text;
  const char* after_detail;  // the text between the detail and the name; null for a reason without a detail
};

constexpr Reason kReasons[] = {
    {Ignored::kNotJpg, "not .jpg, ", nullptr},
    {Ignored::kCannotOpen, "can not open file ", nullptr},
    {Ignored::kCannotRead, "can't read file  ", nullptr},
    {Ignored::kNotJpeg, "data is not a jpg file, ", nullptr},
    {Ignored::kNoExif, "no exif information found, ", nullptr},
    {Ignored::kByteOrder, "unknown byte alignment, ", nullptr},
    {Ignored::kCorrupt, "exif data corrupted, ", nullptr},
    {Ignored::kParseError, "Error parsing EXIF: code ", ", "},
    {Ignored::kNoDate, "no date information for ", nullptr},
    {Ignored::kUnsupportedDate, "unsupported exif date format ", ", "},
    {Ignored::kAlreadyNamed, "already named, ", nullptr},
    {Ignored::kCannotOpenRecord, "can not open record ", nullptr},
    {Ignored::kCannotReadRecord, "can't read record ", nullptr},
    {Ignored::kNotARecord, "not a record, ", nullptr},
    {Ignored::kNoRename, "no rename in record ", nullptr},
    {Ignored::kNamesElsewhere, "none of its names is here; they are relative to the folder photonym ran in, ", nullptr},
    {Ignored::kLineDoesNotParse, "line ", " does not parse, "},
    {Ignored::kNotOneDirectory, "names in different directories, ", nullptr},
    {Ignored::kNoDateName, "neither name is a date name, ", nullptr},
    {Ignored::kNoLongerThere, "no longer there, ", nullptr},
    {Ignored::kNotRenamedInThatRun, "not renamed in that run, ", nullptr},
    {Ignored::kDanglingLink, "a dangling symbolic link, ", nullptr},
    {Ignored::kDirectory, "a directory, ", nullptr},
    {Ignored::kOtherMinute, "its Exif date is not the minute of its name, ", nullptr},
};

const Reason& reason(Ignored why) {
  for (const Reason& r : kReasons)
    if (r.why == why) return r;
  return kReasons[0];
}

}  // namespace

void print_ignored(Ignored why, const char* name, std::string_view detail) {
  const Reason& r = reason(why);
  std::string lead(kIgnoreWord);
  lead += r.text;
  if (r.after_detail) lead.append(detail).append(r.after_detail);
  print_line("%s%s\n", lead.c_str(), Shown(name).c_str());
}
