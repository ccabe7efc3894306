#include "steps/target_name.h"

#include <cstdio>
#include <cstring>

#include "platform/names.h"
#include "steps/date_stamp.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The suffix is the three digits before ".jpg"; a name without them takes the
// next number of the run's counter.
void sequence_suffix(const char* path, int& counter, char (&suffix)[16]) {
  int dot = findchar(path, '.');
  if (dot > 3 && is_digit(path[dot - 3]) && is_digit(path[dot - 2]) && is_digit(path[dot - 1])) {
    std::memcpy(suffix, path + dot - 3, 3);
    suffix[3] = '\0';
    return;
  }
  ++counter;
  std::snprintf(suffix, sizeof suffix, "%03d", counter);
}

// The length rule allows for "-", a three-digit suffix, ".jpg" and the
// terminator, and one byte to spare.
constexpr std::size_t kRoomForTheEnding = 10;

}  // namespace

int findchar(const char* s, char c) {
  const char* last = std::strrchr(s, c);
  return last && c != '\0' ? static_cast<int>(last - s) : 0;
}

bool build_target_name(const char* path, const std::string& stamp, int& counter, char (&target)[kNameBuffer]) {
  char suffix[16];
  sequence_suffix(path, counter, suffix);
  std::size_t prefix = directory_part_length(path);
  if (prefix + stamp.size() + kRoomForTheEnding > kNameBuffer - 1) return false;
  // A counter text longer than three digits must fit the buffer as well.
  int length =
      std::snprintf(target, kNameBuffer, "%.*s%s-%s.jpg", static_cast<int>(prefix), path, stamp.c_str(), suffix);
  return length >= 0 && static_cast<std::size_t>(length) < kNameBuffer;
}

std::string_view date_name_stamp(std::string_view name) {
  std::string_view last = name.substr(directory_part_length(name));
  constexpr std::size_t kEnding = 4;  // ".jpg"
  if (last.size() < kStampLength + 1 + 3 + kEnding || last.substr(last.size() - kEnding) != ".jpg") return {};
  std::string_view stamp = last.substr(0, kStampLength), digits = last.substr(kStampLength + 1);
  digits.remove_suffix(kEnding);
  if (!is_date_stamp(stamp) || last[kStampLength] != '-') return {};
  for (char c : digits)
    if (!is_digit(c)) return {};
  return stamp;
}
