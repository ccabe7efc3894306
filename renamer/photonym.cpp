// The per-file work of photonym: read, date stamp, target name, rename.
#include "photonym.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "exif.h"
#include "output.h"

char* buf = new char[kReadLimit];

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number of bytes to read: the file size, capped at the read limit. A size
// that cannot be told counts as larger than the limit.
std::size_t bytes_to_read(PhotoFile& file) {
  long long size = file.size();
  if (size < 0 || static_cast<unsigned long long>(size) > kReadLimit) return kReadLimit;
  return static_cast<std::size_t>(size);
}

void print_status(int status, const char* path) {
  switch (status) {
    case EXIF_ERR_NOT_JPEG:
      print_line("IGNORE: data is not a jpg file, %s\n", Shown(path).c_str());
      break;
    case EXIF_ERR_NOT_FOUND:
      print_line("IGNORE: no exif information found, %s\n", Shown(path).c_str());
      break;
    case EXIF_ERR_BYTE_ORDER:
      print_line("IGNORE: unknown byte alignment, %s\n", Shown(path).c_str());
      break;
    case EXIF_ERR_CORRUPT:
      print_line("IGNORE: exif data corrupted, %s\n", Shown(path).c_str());
      break;
    default:
      print_line("IGNORE: Error parsing EXIF: code %d, %s\n", status, Shown(path).c_str());
      break;
  }
}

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
    if (byte < 0x20 || byte == 0x7F || is_path_byte(byte)) return false;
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

// The directory part of the argument, up to and including its last '/', or
// its last backslash when it holds no '/'.
std::size_t directory_prefix_length(const char* path) {
  for (char separator : {'/', '\\'}) {
    int last = findchar(path, separator);
    if (last > 0 || path[0] == separator) return static_cast<std::size_t>(last) + 1;
  }
  return 0;
}

// The length rule allows for "-", a three-digit suffix, ".jpg" and the
// terminator, and one byte to spare.
constexpr std::size_t kRoomForTheEnding = 10;

// Tells an existing target from any other failure of the rename. The name is
// tested only once the rename has failed, and gives the line that a test made
// before the rename would have given.
void report_rename_failure(const char* target) {
  int error = errno;
  if (name_exists(target)) {
    print_line("ERROR: file %s already exists\n", Shown(target).c_str());
    return;
  }
  errno = error;
  report_system_error("rename error");
}

}  // namespace

bool read_and_parse(PhotoFile& file, EXIFInfo& info, int& status, std::size_t loaded) {
  std::size_t n = bytes_to_read(file);
  auto* data = reinterpret_cast<const unsigned char*>(buf);
  // A file whose size is not known is read whole at once.
  bool regular = file.regular();
  const std::size_t steps[] = {regular ? kFirstBlock : n, regular ? kSecondBlock : n, n};
  for (std::size_t step : steps) {
    std::size_t want = std::min(step, n);
    if (file.read(buf + loaded, want - loaded) != want - loaded) return false;
    loaded = want;
    if (loaded == n) break;
    if (info.parsePrefix(data, static_cast<unsigned>(loaded), static_cast<unsigned>(n), status)) return true;
  }
  status = info.parseFrom(data, static_cast<unsigned>(n));
  return true;
}

std::size_t first_block_size(PhotoFile& file) { return std::min<std::size_t>(kFirstBlock, bytes_to_read(file)); }

bool ends_in_jpg(const char* name) {
  std::size_t length = std::strlen(name);
  return length >= 4 && strcasecmp(name + length - 4, ".jpg") == 0;
}

int findchar(const char* s, char c) {
  const char* last = std::strrchr(s, c);
  return last && c != '\0' ? static_cast<int>(last - s) : 0;
}

int get_photonym(char* path, std::string& stamp, PhotoFile* photo, std::size_t loaded) {
  PhotoFile local;
  PhotoFile& file = photo ? *photo : local;
  if (!file.is_open() && !file.open(path)) {
    print_line("IGNORE: can not open file %s\n", Shown(path).c_str());
    return 0;
  }
  EXIFInfo info;
  int status = EXIF_OK;
  bool read = read_and_parse(file, info, status, loaded);
  file.done_reading();
  if (!read) {
    print_line("IGNORE: can't read file  %s\n", Shown(path).c_str());
    return 0;
  }
  if (status != EXIF_OK) {
    print_status(status, path);
    return 0;
  }
  const std::string* date = choose_date(info);
  if (!date) {
    print_line("IGNORE: no date information for %s\n", Shown(path).c_str());
    return 0;
  }
  stamp = *date;
  if (!has_date_layout(stamp) || !fits_in_a_file_name(stamp)) {
    // The date text is the file's bytes, up to its first NUL, and is shown as a name is.
    print_line("IGNORE: unsupported exif date format %s, %s\n", Shown(stamp.c_str()).c_str(), Shown(path).c_str());
    return 0;
  }
  reshape_to_stamp(stamp);
  return 1;
}

bool build_target_name(const char* path, const std::string& stamp, int& counter, char (&target)[kNameBuffer]) {
  char suffix[16];
  sequence_suffix(path, counter, suffix);
  std::size_t prefix = directory_prefix_length(path);
  if (prefix + stamp.size() + kRoomForTheEnding > kNameBuffer - 1) return false;
  // A counter text longer than three digits must fit the buffer as well.
  int length =
      std::snprintf(target, kNameBuffer, "%.*s%s-%s.jpg", static_cast<int>(prefix), path, stamp.c_str(), suffix);
  return length >= 0 && static_cast<std::size_t>(length) < kNameBuffer;
}

bool rename_to_target(const char* path, const std::string& stamp, int print_only, int& counter, PhotoFile& photo,
                      char (&target)[kNameBuffer]) {
  if (!build_target_name(path, stamp, counter, target)) {
    print_line("ERROR: path too long, %s\n", Shown(path).c_str());
    return false;
  }
  if (print_only) {
    print_line("%s : %s\n", Shown(path).c_str(), Shown(target).c_str());
    return false;
  }
  print_line("%s-> %s\n", Shown(path).c_str(), Shown(target).c_str());
  // The record names the file before the file changes its name.
  hand_over_output();
  if (photo.rename(path, target) != 0) {
    report_rename_failure(target);
    return false;
  }
  photo.set_mode_0644();
  return true;
}
