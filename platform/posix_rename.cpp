// The POSIX folder of a photo, and the rename and mode steps: a no-replace
// rename where the file system has one, else a test of the new name and a
// rename under the folder's lock; and mode 0644 through the descriptor the
// photo was read from.
#include "posix_rename.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace {

// A directory opened for search alone: O_PATH on Linux, O_SEARCH where the
// system has it, else for reading.
#if defined(O_PATH)
constexpr int kSearchOnly = O_PATH;
#elif defined(O_SEARCH)
constexpr int kSearchOnly = O_SEARCH;
#else
constexpr int kSearchOnly = O_RDONLY;
#endif

int rename_exclusive(int dir, const char* from, const char* to) {
#if PHOTONYM_HAVE_RENAMEAT2
  return ::renameat2(dir, from, dir, to, RENAME_NOREPLACE);
#else
  (void)dir;
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

// The answers of a file system, or a kernel, that lacks a call.
bool lacks_the_call(int error) { return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

// A name that every file system takes: letters, digits, '.', '_' and '-'
// (POSIX's portable file name characters), not all of them dots, as a date
// name is.
bool taken_by_every_file_system(std::string_view name) {
  bool any_but_dots = false;
  for (char c : name) {
    bool portable =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!portable) return false;
    any_but_dots = any_but_dots || c != '.';
  }
  return any_but_dots;
}

// Whether a no-replace rename to `to` that failed with `error` says that the
// file system has none. FUSE file systems and network shares answer the flag
// with EINVAL; so do the kernel's FAT and exFAT drivers, which have the call,
// for a name they cannot hold ('?', '*', ...). An EINVAL thus speaks for the
// file system only where the name is one that every file system takes.
bool lacks_no_replace_rename(int error, const char* to) {
  return lacks_the_call(error) || (error == EINVAL && taken_by_every_file_system(to));
}

// The lock that photonym runs take on a folder around the test of a name and
// the rename to it: flock() on a descriptor of the directory. The kernel
// keeps such locks itself for a FUSE file system that has none of its own,
// and no file is made for them. Only one lock is ever held, and only for
// those two calls.
bool lock(Folder& folder) {
  int fd = folder.readable();
  if (fd < 0) return false;
  int locked;
  while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return locked == 0;
}

void unlock(Folder& folder) {
  if (folder.readable() >= 0) (void)::flock(folder.readable(), LOCK_UN);
}

int look_up(int dir, const char* name) {
  struct stat st {};
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW);
}

int rename_at(int dir, const char* from, const char* to) { return ::renameat(dir, from, dir, to); }

// The test and the rename, while the caller holds the folder's lock.
int rename_if_free(int dir, const char* from, const char* to, const RenameCalls& calls) {
  if (calls.look_up(dir, to) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return calls.rename(dir, from, to);
}

int change_mode(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }

unsigned mode_of(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
}

}  // namespace

FolderHold Folder::open(std::string_view name) {
  std::string path(name);
  int fd = ::open(path.empty() ? "." : path.c_str(), kSearchOnly | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  return FolderHold::of(*new Folder(std::move(path), fd));
}

void FolderHold::take() noexcept {
  if (folder_) folder_->holds_.fetch_add(1, std::memory_order_relaxed);
}

void FolderHold::give_back() noexcept {
  if (folder_ && folder_->holds_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete folder_;
}

Folder::~Folder() {
  if (readable_ >= 0 && readable_ != fd_) ::close(readable_);
  ::close(fd_);
}

int Folder::readable() {
  std::call_once(readable_opened_, [this] {
    readable_ = kSearchOnly == O_RDONLY ? fd_ : ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    readable_error_ = readable_ < 0 ? errno : 0;
  });
  if (readable_ < 0) errno = readable_error_;
  return readable_;
}

FolderHold folder_for(std::string_view directory) {
  // The helpers that read ahead open photos of the same folders as the
  // thread that renames them: all share the folder last opened.
  static std::mutex mutex;
  static FolderHold last;
  {
    std::lock_guard<std::mutex> held(mutex);
    if (last && last->name() == directory) return last;
  }
  FolderHold folder = Folder::open(directory);
  if (folder) {
    std::lock_guard<std::mutex> held(mutex);
    last = folder;
  }
  return folder;
}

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
  static const RenameCalls calls{rename_exclusive, lock, unlock, look_up, rename_at};
  return calls;
}

int rename_no_replace(Folder& folder, const char* from, const char* to, std::uint64_t device, const RenameCalls& calls,
                      DeviceNotes& notes) {
  if (!notes.lacks_no_replace_rename(device)) {
    if (calls.rename_exclusive(folder.fd(), from, to) == 0) return 0;
    int error = errno;
    if (lacks_no_replace_rename(error, to)) {
      notes.note_no_replace_rename_missing(device);
    } else if (error != EINVAL) {
      return -1;
    }
    // An EINVAL for another name may be the name's or the call's: this
    // photo is renamed as where the call is missing, and the device is
    // asked again for the next.
  }
  // Without the lock (a file system that refuses it) the rename still
  // happens: a run then excludes other runs no better than any other tool.
  bool locked = calls.lock(folder);
  int result = rename_if_free(folder.fd(), from, to, calls);
  int error = errno;
  if (locked) calls.unlock(folder);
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
