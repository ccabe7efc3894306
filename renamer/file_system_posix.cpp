// The file-system layer on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command_line.h"
#include "file_system.h"
#include "posix_rename.h"

namespace {

FileId id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<unsigned>(st.st_mode & 07777), true};
}

int rename_exclusive(const char* from, const char* to) {
#if PHOTONYM_HAVE_RENAMEAT2
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

// The answers of a file system, or a kernel, that lacks a call.
bool lacks_the_call(int error) { return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

// FUSE file systems and network shares answer a no-replace rename with EINVAL.
bool lacks_no_replace_rename(int error) { return error == EINVAL || lacks_the_call(error); }

// The directory that holds `path`: everything up to its last '/', or ".".
std::string directory_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) return ".";
  return slash == path ? "/" : std::string(path, static_cast<std::size_t>(slash - path));
}

// The lock that photonym runs take on a directory around the test of a name
// and the rename to it. flock() on a descriptor of the directory: the kernel
// keeps such locks itself for a FUSE file system that has none of its own,
// and no file is made for them. The descriptor is kept for the next photo of
// the same directory, so that a run over one folder opens it once. Only one
// lock is ever held, and only for those two calls.
class DirectoryLock {
 public:
  ~DirectoryLock() { forget(); }

  bool lock(const std::string& directory) {
    if (directory != path_) {
      forget();
      path_ = directory;
      fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd_ < 0) return false;
    int locked;
    while ((locked = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return locked == 0;
  }

  void unlock() {
    if (fd_ >= 0) (void)::flock(fd_, LOCK_UN);
  }

 private:
  void forget() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
  }

  std::string path_;
  int fd_ = -1;
};

int look_up(const char* name) {
  struct stat st {};
  return ::lstat(name, &st);
}

// The test and the rename, while the caller holds the directory's lock.
int rename_if_free(const char* from, const char* to, const RenameCalls& calls) {
  if (calls.look_up(to) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return calls.rename(from, to);
}

int change_mode(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }

unsigned mode_of(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
}

}  // namespace

DeviceNotes::Entry DeviceNotes::find(std::uint64_t device) const {
  for (const Entry& e : entries_)
    if (e.device == device) return e;
  return Entry{device};
}

DeviceNotes::Entry& DeviceNotes::entry(std::uint64_t device) {
  for (Entry& e : entries_)
    if (e.device == device) return e;
  return entries_.emplace_back(Entry{device});
}

DeviceNotes& run_device_notes() {
  static DeviceNotes notes;
  return notes;
}

const RenameCalls& system_rename_calls() {
  static DirectoryLock directory;
  static const RenameCalls calls{rename_exclusive, [](const std::string& d) { return directory.lock(d); },
                                 [] { directory.unlock(); }, look_up, ::rename};
  return calls;
}

int rename_no_replace(const char* from, const char* to, std::uint64_t device, const RenameCalls& calls,
                      DeviceNotes& notes) {
  if (!notes.lacks_no_replace_rename(device)) {
    if (calls.rename_exclusive(from, to) == 0) return 0;
    if (!lacks_no_replace_rename(errno)) return -1;
    notes.note_no_replace_rename_missing(device);
  }
  // Without the lock (a file system that refuses it) the rename still
  // happens: a run then excludes other runs no better than any other tool.
  bool locked = calls.lock(directory_of(from));
  int result = rename_if_free(from, to, calls);
  int error = errno;
  if (locked) calls.unlock();
  errno = error;
  return result;
}

const ModeCalls& system_mode_calls() {
  static const ModeCalls calls{change_mode, mode_of};
  return calls;
}

void give_mode_0644(int fd, std::uint64_t device, const ModeCalls& calls, DeviceNotes& notes) {
  DeviceNotes::Modes modes = notes.modes(device);
  if (modes == DeviceNotes::Modes::kNotKept) return;
  if (calls.change_mode(fd, 0644) != 0) {
    // EPERM and the like concern this file alone; a missing call, the device.
    if (lacks_the_call(errno)) notes.note_modes(device, DeviceNotes::Modes::kNotKept);
    return;
  }
  if (modes == DeviceNotes::Modes::kUnknown) {
    notes.note_modes(device, calls.mode_of(fd) == 0644 ? DeviceNotes::Modes::kKept : DeviceNotes::Modes::kNotKept);
  }
}

PhotoFile::~PhotoFile() { close(); }

void PhotoFile::close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

bool PhotoFile::open(const char* path) {
  close();
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  handle_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    id_ = id_of(st);
    regular_ = S_ISREG(st.st_mode);
    size_ = st.st_size;
  } else {
    id_ = {};
    regular_ = false;
  }
  // O_NONBLOCK kept the open from waiting for a FIFO's writer; reads wait as
  // usual again. Regular files take no notice of the flag.
  if (!regular_) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return true;
}

long long PhotoFile::size() {
  if (regular_) return size_;
  int fd = static_cast<int>(handle_);
  off_t end = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, 0, SEEK_SET);
  return end;
}

std::size_t PhotoFile::read(char* into, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(static_cast<int>(handle_), into + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

void PhotoFile::done_reading() {
  if (!for_rename_) close();
}

int PhotoFile::rename(const char* from, const char* to) {
  DeviceNotes none;  // a device that could not be told is asked every time
  DeviceNotes& notes = id_.known ? run_device_notes() : none;
  return rename_no_replace(from, to, id_.device, system_rename_calls(), notes);
}

void PhotoFile::set_mode_0644() {
  // A rename keeps the mode, so a file that had 0644 when it was read has it.
  if (handle_ < 0 || !id_.known || id_.mode == 0644) return;
  give_mode_0644(static_cast<int>(handle_), id_.device, system_mode_calls(), run_device_notes());
}

void make_room_for_descriptors(int count) {
  // A descriptor at the highest number needed grows the table to hold it;
  // the table is never shrunk again.
  int highest = ::fcntl(0, F_DUPFD_CLOEXEC, count > 0 ? count - 1 : 0);
  if (highest >= 0) ::close(highest);
}

bool name_exists(const char* name) { return ::access(name, F_OK) == 0; }

bool is_regular_file(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int read_ahead_limit() {
  // Each photo read ahead holds a descriptor until it is handled, and a few
  // more wait to be closed; the rest stay for the run itself.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  rlim_t spare = limit.rlim_cur > 128 ? limit.rlim_cur - 128 : 0;
  return static_cast<int>(std::min<rlim_t>(spare, 1024));
}

bool is_path_byte(unsigned char byte) { return byte == '/'; }

void prepare_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free descriptor, which is this one.
    (void)::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
  }
}

void prepare_arguments(int&, char**&) {}

void restore_console() {}
