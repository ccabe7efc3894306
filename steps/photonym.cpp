#include "steps/photonym.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "exif.h"
#include "steps/date_stamp.h"
#include "steps/read_and_parse.h"

bool ends_in_jpg(const char* name) {
  std::size_t length = std::strlen(name);
  return length >= 4 && strcasecmp(name + length - 4, ".jpg") == 0;
}

std::vector<Argument> photo_arguments(std::span<char*> names) {
  std::vector<Argument> arguments;
  arguments.reserve(names.size());
  for (char* name : names) arguments.push_back({name, ends_in_jpg(name)});
  return arguments;
}

namespace {

struct StatusReason {
  int status;
  Ignored why;
};

constexpr StatusReason kStatusReasons[] = {
    {EXIF_ERR_NOT_JPEG, Ignored::kNotJpeg},
    {EXIF_ERR_NOT_FOUND, Ignored::kNoExif},
    {EXIF_ERR_BYTE_ORDER, Ignored::kByteOrder},
    {EXIF_ERR_CORRUPT, Ignored::kCorrupt},
};

}  // namespace

Ignored ignored_for_status(int status) {
  for (const StatusReason& s : kStatusReasons)
    if (s.status == status) return s.why;
  return Ignored::kParseError;
}

Ignored read_date_stamp(Photo& photo, std::string& stamp, int& status) {
  if (!photo.is_open()) return Ignored::kCannotOpen;
  EXIFInfo info;
  status = EXIF_OK;
  bool read = read_and_parse(photo, info, status);
  photo.done_reading();
  if (!read) return Ignored::kCannotRead;
  if (status != EXIF_OK) return ignored_for_status(status);
  return make_date_stamp(info, stamp);
}

void print_no_stamp(Ignored why, const char* name, int status, const std::string& date) {
  if (why == Ignored::kParseError) {
    print_ignored(why, name, std::to_string(status));
  } else if (why == Ignored::kUnsupportedDate) {
    // The date text is the file's bytes, up to its first NUL.
    print_ignored(why, name, date.c_str());
  } else {
    print_ignored(why, name);
  }
}

int get_photonym(Photo& photo, std::string& stamp) {
  int status = EXIF_OK;
  Ignored why = read_date_stamp(photo, stamp, status);
  if (why == Ignored::kNone) return 1;
  print_no_stamp(why, photo.name(), status, stamp);
  return 0;
}
