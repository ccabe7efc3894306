// The per-file work of photonym: read, date stamp, target name, rename.
#include "photonym.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "exif.h"

char* buf = new char[kReadLimit];

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads up to n bytes at `at` in buf; returns how many were read.
std::size_t read_into_buf(int fd, std::size_t at, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, buf + at + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// The number of bytes to read: the file size, capped at the read limit. A size
// that cannot be told counts as larger than the limit.
std::size_t bytes_to_read(int fd, const struct stat& st) {
  off_t size = st.st_size;
  if (!S_ISREG(st.st_mode)) {
    size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
  }
  if (size < 0 || static_cast<unsigned long long>(size) > kReadLimit) return kReadLimit;
  return static_cast<std::size_t>(size);
}

void print_status(int status, const char* path) {
  switch (status) {
    case EXIF_ERR_NOT_JPEG: std::printf("IGNORE: data is not a jpg file, %s\n", path); break;
    case EXIF_ERR_NOT_FOUND: std::printf("IGNORE: no exif information found, %s\n", path); break;
    case EXIF_ERR_BYTE_ORDER: std::printf("IGNORE: unknown byte alignment, %s\n", path); break;
    case EXIF_ERR_CORRUPT: std::printf("IGNORE: exif data corrupted, %s\n", path); break;
    default: std::printf("IGNORE: Error parsing EXIF: code %d, %s\n", status, path); break;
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

// The stamp becomes part of a file name, so the file's text must not be able
// to send the file into another directory.
bool names_no_directory(const std::string& s) { return s.find('/', 0) >= 16; }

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

}  // namespace

bool read_and_parse(int fd, EXIFInfo& info, int& status, FileId* id) {
  struct stat st {};
  bool known = ::fstat(fd, &st) == 0;
  if (!known) st.st_mode = 0;
  if (id) *id = FileId{st.st_dev, st.st_ino, st.st_mode, known};
  std::size_t n = bytes_to_read(fd, st);
  auto* data = reinterpret_cast<const unsigned char*>(buf);
  // A file whose size is not known is read whole at once.
  bool regular = S_ISREG(st.st_mode);
  const std::size_t steps[] = {regular ? kFirstBlock : n, regular ? kSecondBlock : n, n};
  std::size_t loaded = 0;
  for (std::size_t step : steps) {
    std::size_t want = std::min(step, n);
    if (read_into_buf(fd, loaded, want - loaded) != want - loaded) return false;
    loaded = want;
    if (loaded == n) break;
    if (info.parsePrefix(data, static_cast<unsigned>(loaded), static_cast<unsigned>(n), status)) return true;
  }
  status = info.parseFrom(data, static_cast<unsigned>(n));
  return true;
}

bool ends_in_jpg(const char* name) {
  std::size_t length = std::strlen(name);
  return length >= 4 && strcasecmp(name + length - 4, ".jpg") == 0;
}

int findchar(const char* s, char c) {
  const char* last = std::strrchr(s, c);
  return last && c != '\0' ? static_cast<int>(last - s) : 0;
}

int get_photonym(char* path, std::string& stamp, FileId* id) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::printf("IGNORE: can not open file %s\n", path);
    return 0;
  }
  EXIFInfo info;
  int status = EXIF_OK;
  bool read = read_and_parse(fd, info, status, id);
  ::close(fd);
  if (!read) {
    std::printf("IGNORE: can't read file  %s\n", path);
    return 0;
  }
  if (status != EXIF_OK) {
    print_status(status, path);
    return 0;
  }
  const std::string* date = choose_date(info);
  if (!date) {
    std::printf("IGNORE: no date information for %s\n", path);
    return 0;
  }
  stamp = *date;
  if (!has_date_layout(stamp) || !names_no_directory(stamp)) {
    std::printf("IGNORE: unsupported exif date format %s, %s\n", stamp.c_str(), path);
    return 0;
  }
  reshape_to_stamp(stamp);
  return 1;
}

int link_then_unlink(const char* from, const char* to) {
  if (::link(from, to) != 0) return -1;
  if (::unlink(from) != 0) {
    int error = errno;
    (void)::unlink(to);
    errno = error;
    return -1;
  }
  return 0;
}

int rename_no_replace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  return link_then_unlink(from, to);
}

// Gives mode 0644 to the file now at `name`, but only when it is the file that
// was read: something else may have been put at that name since the rename.
void set_mode_if_same_file(const char* name, const FileId& id) {
  if (!id.known) return;
  int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_dev == id.dev && st.st_ino == id.ino) (void)::fchmod(fd, 0644);
  ::close(fd);
}

bool build_target_name(const char* path, const std::string& stamp, int& counter, char (&target)[kNameBuffer]) {
  char suffix[16];
  sequence_suffix(path, counter, suffix);
  std::size_t prefix = directory_prefix_length(path);
  std::size_t suffix_length = std::strlen(suffix);
  // Room for "-", a three-digit suffix, ".jpg" and the terminator, and one to
  // spare; a longer counter text must fit the buffer as well.
  std::size_t head = prefix + stamp.size();
  if (head + 10 > kNameBuffer - 1 || head + 1 + suffix_length + 4 + 1 > kNameBuffer) return false;
  std::snprintf(target, kNameBuffer, "%.*s%s-%s.jpg", static_cast<int>(prefix), path, stamp.c_str(), suffix);
  return true;
}

void rename_to_target(const char* path, const std::string& stamp, int print_only, int& counter,
                      const FileId& id) {
  char target[kNameBuffer];
  if (!build_target_name(path, stamp, counter, target)) {
    std::printf("ERROR: path too long, %s\n", path);
    return;
  }

  if (print_only) {
    std::printf("%s : %s\n", path, target);
    return;
  }
  std::printf("%s-> %s\n", path, target);
  if (::access(target, F_OK) == 0) {
    std::printf("ERROR: file %s already exists\n", target);
    return;
  }
  if (rename_no_replace(path, target) != 0) {
    std::perror("rename error");
    return;
  }
  // A rename keeps the mode, so a file that had 0644 when it was read has it.
  if ((id.mode & 07777) != 0644) set_mode_if_same_file(target, id);
}
