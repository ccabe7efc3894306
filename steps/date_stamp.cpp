#include "steps/date_stamp.h"

#include <string>
#include <utility>

#include "exif.h"
#include "platform/names.h"
#include "record/names.h"

namespace {

// The first date field of at least 16 characters, by preference; the content
// is judged only afterwards.
const std::string* choose_date(const EXIFInfo& info) {
  for (const std::string* date : {&info.DateTimeOriginal, &info.DateTimeDigitized, &info.DateTime}) {
    if (date->size() >= 16) return date;
  }
  return nullptr;
}

bool of_the_20th_or_21st_century(std::string_view s) { return s.substr(0, 2) == "19" || s.substr(0, 2) == "20"; }

// "YYYY:MM:DD HH:MM" in the 20th or 21st century; the digits are not tested.
bool has_date_layout(const std::string& s) {
  return of_the_20th_or_21st_century(s) && s[4] == ':' && s[7] == ':' && s[10] == ' ' && s[13] == ':';
}

// "YYYY:MM:DD HH:MM..." becomes "YYYY-MM-DD_HHMM".
std::string reshaped_to_stamp(const std::string& d) {
  return {d[0], d[1], d[2], d[3], '-', d[5], d[6], '-', d[8], d[9], '_', d[11], d[12], d[14], d[15]};
}

}  // namespace

bool is_date_stamp(std::string_view stamp) {
  if (stamp.size() != kStampLength || !of_the_20th_or_21st_century(stamp)) return false;
  if (stamp[4] != '-' || stamp[7] != '-' || stamp[10] != '_') return false;
  for (char c : stamp)
    if (!may_stand_in_a_file_name(static_cast<unsigned char>(c))) return false;
  return !holds_what_is_quoted(stamp);
}

Ignored make_date_stamp(const EXIFInfo& info, std::string& stamp) {
  const std::string* date = choose_date(info);
  if (!date) return Ignored::kNoDate;
  std::string reshaped;
  if (has_date_layout(*date)) reshaped = reshaped_to_stamp(*date);
  if (!is_date_stamp(reshaped)) {
    stamp = *date;
    return Ignored::kUnsupportedDate;
  }
  stamp = std::move(reshaped);
  return Ignored::kNone;
}
