#include "date_stamp.h"

#include <string>
#include <utility>

#include "exif.h"
#include "file_system.h"
#include "shown.h"

namespace {

// The first date field of at least 16 characters, by preference; the content
// is judged only afterwards.
const std::string* choose_date(const EXIFInfo& info) {
  for (const std::string* date : {&info.DateTimeOriginal, &info.DateTimeDigitized, &info.DateTime}) {
    if (date->size() >= 16) return date;
  }
  return nullptr;
}

// "YYYY:MM:DD HH:MM" in the 20th or 21st century; the digits are not tested.
bool has_date_layout(const std::string& s) {
  bool century = (s[0] == '1' && s[1] == '9') || (s[0] == '2' && s[1] == '0');
  return century && s[4] == ':' && s[7] == ':' && s[10] == ' ' && s[13] == ':';
}

// "YYYY:MM:DD HH:MM..." becomes "YYYY-MM-DD_HHMM".
std::string reshaped_to_stamp(const std::string& d) {
  return {d[0], d[1], d[2], d[3], '-', d[5], d[6], '-', d[8], d[9], '_', d[11], d[12], d[14], d[15]};
}

// The stamp becomes part of a file name: nothing in it may end the name early
// (NUL), make it a path into another directory (or, on Windows, to a stream of
// the file), end the directory part by the rule of a name without '/' (a
// backslash), or be what the record writes only in quotes.
bool fits_in_a_file_name(const std::string& stamp) {
  for (char c : stamp)
    if (is_path_byte(static_cast<unsigned char>(c)) || c == '\\') return false;
  return !holds_what_is_quoted(stamp);
}

}  // namespace

Ignored make_date_stamp(const EXIFInfo& info, std::string& stamp) {
  const std::string* date = choose_date(info);
  if (!date) return Ignored::kNoDate;
  if (!has_date_layout(*date)) {
    stamp = *date;
    return Ignored::kUnsupportedDate;
  }
  std::string reshaped = reshaped_to_stamp(*date);
  if (!fits_in_a_file_name(reshaped)) {
    stamp = *date;
    return Ignored::kUnsupportedDate;
  }
  stamp = std::move(reshaped);
  return Ignored::kNone;
}
