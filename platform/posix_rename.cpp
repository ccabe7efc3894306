// The POSIX rename and mode steps: a no-replace rename where the file system
// has one, else a test of the new name and rename() under the directory's
// lock; and mode 0644 through the descriptor the photo was read from.
#include "posix_rename.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/names.h"

namespace {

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

// The directory that holds `path`, "." for the current one.
std::string directory_of(const char* path) {
  std::string_view directory = where_it_lies(path).directory;
  return directory.empty() ? "." : std::string(directory);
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
