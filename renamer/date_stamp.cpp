#include "date_stamp.h"

#include <cstddef>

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

// The digits of the date text (its first 16 bytes but for the separators,
// which the layout check has tested) become part of a file name: none may end
// the name early (NUL), put a control byte into it, or make it a path into
// another directory (or, on Windows, to a stream of the file).
constexpr std::size_t kDigitPositions[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15};

bool fits_in_a_file_name(const std::string& date) {
  for (std::size_t k : kDigitPositions) {
    auto byte = static_cast<unsigned char>(date[k]);
    if (is_unsafe_byte(byte) || is_path_byte(byte)) return false;
  }
  return true;
}

// "YYYY:MM:DD HH:MM..." becomes "YYYY-MM-DD_HHMM".
void reshape_to_stamp(std::string& s) {
  s[4] = '-';
  s[7] = '-';
  s[10] = '_';
  s.erase(16);
  s.erase(13, 1);
}

}  // namespace

Ignored make_date_stamp(const EXIFInfo& info, std::string& stamp) {
  const std::string* date = choose_date(info);
  if (!date) return Ignored::kNoDate;
  stamp = *date;
  if (!has_date_layout(stamp) || !fits_in_a_file_name(stamp)) return Ignored::kUnsupportedDate;
  reshape_to_stamp(stamp);
  return Ignored::kNone;
}
