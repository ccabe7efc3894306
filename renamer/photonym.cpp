/*
 * Tests names for .jpg and gets the date stamp of an opened photo: the bytes already loaded into
 * buf go to the Exif parser, and the parsed fields to make_date_stamp. get_photonym returns 1 with
 * the stamp, or prints the reason and returns 0.
 */
#include "photonym.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "date_stamp.h"
#include "exif.h"
#include "read_policy.h"
#include "shown.h"

char* buf = new char[kReadLimit];

bool ends_in_jpg(const char* name) {
  std::size_t length = std::strlen(name);
  // The length is tested first, so that the pointer can't start before the name.
  return length >= 4 && strcasecmp(name + length - 4, ".jpg") == 0;
}

Ignored read_date_stamp(Photo& photo, std::string& stamp, int& status) {
  if (!photo.is_open()) return Ignored::kCannotOpen;
  EXIFInfo info;
  status = EXIF_OK;
  bool read = read_and_parse(photo.file(), buf, photo.loaded(), info, status);
  // Precedes the tests below, so that a print-only run closes the photo on failure too.
  photo.done_reading();
  if (!read) return Ignored::kCannotRead;
  if (status != EXIF_OK) return ignored_for_status(status);
  return make_date_stamp(info, stamp);
}

int get_photonym(char* path, std::string& stamp, Photo& photo) {
  int status = EXIF_OK;
  Ignored why = read_date_stamp(photo, stamp, status);
  switch (why) {
    case Ignored::kNone:
      return 1;
    case Ignored::kParseError:
      print_ignored(why, path, std::to_string(status));
      return 0;
    case Ignored::kUnsupportedDate:
      // The date text is the file's bytes, up to its first NUL, and is shown as a name is.
      print_ignored(why, path, Shown(stamp.c_str()).c_str());
      return 0;
    default:
      print_ignored(why, path);
      return 0;
  }
}
