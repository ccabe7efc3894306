#include "record/ignored.h"

#include "record/names.h"
#include "record/words.h"
#include "record/writer.h"

namespace {

// "IGNORE: " TEXT [DETAIL AFTER_DETAIL] BEFORE_NAME NAME. Most reasons stand
// apart from the name by the detail separator; the oldest run on into it,
// their texts ending in a blank (two, in "can't read file  ").
struct Reason {
  Ignored why;
  std::string_view text;
  const char* after_detail;  // what follows the detail; null for a reason without a detail
  std::string_view before_name;
};

constexpr std::string_view kRunsOn = "";

constexpr Reason kReasons[] = {
    {Ignored::kNotJpg, "not .jpg", nullptr, kDetailSeparator},
    {Ignored::kCannotOpen, "can not open file ", nullptr, kRunsOn},
    {Ignored::kCannotRead, "can't read file  ", nullptr, kRunsOn},
    {Ignored::kNotJpeg, "data is not a jpg file", nullptr, kDetailSeparator},
    {Ignored::kNoExif, "no exif information found", nullptr, kDetailSeparator},
    {Ignored::kByteOrder, "unknown byte alignment", nullptr, kDetailSeparator},
    {Ignored::kCorrupt, "exif data corrupted", nullptr, kDetailSeparator},
    {Ignored::kParseError, "Error parsing EXIF: code ", "", kDetailSeparator},
    {Ignored::kNoDate, "no date information for ", nullptr, kRunsOn},
    {Ignored::kUnsupportedDate, "unsupported exif date format ", "", kDetailSeparator},
    {Ignored::kAlreadyNamed, "already named", nullptr, kDetailSeparator},
    {Ignored::kCannotOpenRecord, "can not open record ", nullptr, kRunsOn},
    {Ignored::kCannotReadRecord, "can't read record ", nullptr, kRunsOn},
    {Ignored::kNotARecord, "not a record", nullptr, kDetailSeparator},
    {Ignored::kNoRename, "no rename in record ", nullptr, kRunsOn},
    {Ignored::kNamesElsewhere, "none of its names is here; they are relative to the folder photonym ran in", nullptr,
     kDetailSeparator},
    {Ignored::kLineDoesNotParse, "line ", " does not parse", kDetailSeparator},
    {Ignored::kNotOneDirectory, "names in different directories", nullptr, kDetailSeparator},
    {Ignored::kNoDateName, "neither name is a date name", nullptr, kDetailSeparator},
    {Ignored::kNoLongerThere, "no longer there", nullptr, kDetailSeparator},
    {Ignored::kNotRenamedInThatRun, "not renamed in that run", nullptr, kDetailSeparator},
    {Ignored::kDanglingLink, "a dangling symbolic link", nullptr, kDetailSeparator},
    {Ignored::kDirectory, "a directory", nullptr, kDetailSeparator},
    {Ignored::kOtherMinute, "its Exif date is not the minute of its name", nullptr, kDetailSeparator},
    {Ignored::kSidecarAlone, "a sidecar without its photo's line; give photonym's record of the photo before this one",
     nullptr, kDetailSeparator},
};

const Reason& reason(Ignored why) {
  for (const Reason& r : kReasons)
    if (r.why == why) return r;
  return kReasons[0];
}

}  // namespace

void print_ignored(Ignored why, const char* name, std::string_view detail) {
  const Reason& r = reason(why);
  bool with_detail = r.after_detail != nullptr;
  Shown shown_detail(with_detail ? detail : std::string_view()), shown_name(name);
  write_line(
      {kIgnoreWord, r.text, shown_detail.text(), with_detail ? r.after_detail : "", r.before_name, shown_name.text()});
}
