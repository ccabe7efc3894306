// The photo file on POSIX systems. The rename and mode steps themselves are
// in posix_rename.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/names.h"
#include "platform/photo_file.h"
#include "posix_rename.h"

namespace {

// What open() with O_NOFOLLOW answers when the last component of the path is
// a symbolic link: ELOOP (Linux, macOS), EMLINK (FreeBSD), EFTYPE (NetBSD).
bool names_a_link(int error) {
#ifdef EFTYPE
  if (error == EFTYPE) return true;
#endif
  return error == ELOOP || error == EMLINK;
}

// EAGAIN, which is EWOULDBLOCK on most systems.
bool is_nothing_yet(int error) {
#if EAGAIN != EWOULDBLOCK
  if (error == EWOULDBLOCK) return true;
#endif
  return error == EAGAIN;
}

// Waits until `fd` has something to read, for at most the idle limit.
bool gives_more_within_the_idle_limit(int fd) {
  pollfd wanted{fd, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&wanted, 1, PhotoFile::kIdleLimitMs)) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

}  // namespace

PhotoFile::~PhotoFile() { close(); }

void PhotoFile::close() {
  if (native_ >= 0) ::close(static_cast<int>(native_));
  native_ = -1;
  held_ = false;
  name_missing_ = directory_missing_ = false;
  // The photo's hold on its folder ends here.
  FolderHold::adopt(std::exchange(folder_, nullptr));
}

void PhotoFile::note_folder_missing() { name_missing_ = directory_missing_ = errno == ENOENT || errno == ENOTDIR; }

bool PhotoFile::open(const char* path) {
  close();
  Place place = where_it_lies(path);
  FolderHold folder = folder_for(place.directory);
  if (!folder) note_folder_missing();
  return folder && open_in(*folder, place.name.data());
}

bool PhotoFile::open_regular(const char* path) {
  close();
  Place place = where_it_lies(path);
  FolderHold folder = folder_for(place.directory);
  if (!folder) note_folder_missing();
  struct stat st {};
  // The name in the folder is the end of `path`, and ends where it does.
  const char* name = place.name.data();
  if (!folder || ::fstatat(folder->fd(), name, &st, 0) != 0) return false;
  if (S_ISREG(st.st_mode)) {
    if (!open_in(*folder, name)) return false;
    if (regular_) return true;
    // A file put in its place between the test and the open is closed unread.
    close();
  }
  errno = 0;
  return false;
}

bool PhotoFile::hold_entry(const char* path) {
  close();
  Place place = where_it_lies(path);
  FolderHold folder = folder_for(place.directory);
  if (!folder) {
    note_folder_missing();
    return false;
  }
  // The rename goes by name, relative to the folder: a look at the entry
  // itself tells what a failed rename is judged by.
  struct stat st {};
  if (::fstatat(folder->fd(), place.name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    name_missing_ = errno == ENOENT;
    return false;
  }
  // A directory put at the name since it was listed is no companion.
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  identity_ = FileIdentity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
  volume_ = static_cast<std::uint64_t>(st.st_dev);
  volume_known_ = true;
  regular_ = S_ISREG(st.st_mode);
  size_ = regular_ ? st.st_size : -1;
  readable_by_all_ = true;  // its mode is left as it is
  through_link_ = false;
  held_ = true;
  folder_ = folder.release();
  return true;
}

bool PhotoFile::open_in(Folder& folder, const char* name) {
  // O_NONBLOCK: neither a FIFO without a writer nor a device makes the open
  // wait, and no read of a file that is not a regular file waits longer than
  // the idle limit. Regular files take no notice of the flag.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  through_link_ = false;
  int fd = ::openat(folder.fd(), name, kFlags | O_NOFOLLOW);
  if (fd < 0 && names_a_link(errno)) {
    fd = ::openat(folder.fd(), name, kFlags);
    through_link_ = true;
  } else if (fd < 0) {
    name_missing_ = errno == ENOENT;
  }
  if (fd < 0) return false;
  native_ = fd;
  folder_ = FolderHold::of(folder).release();
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    identity_ = FileIdentity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
    volume_ = static_cast<std::uint64_t>(st.st_dev);
    volume_known_ = true;
    regular_ = S_ISREG(st.st_mode);
    size_ = st.st_size;
    readable_by_all_ = (st.st_mode & 07777) == 0644;
  } else {
    identity_ = {};
    volume_known_ = false;
    regular_ = false;
    readable_by_all_ = false;
  }
  return true;
}

long long PhotoFile::size() {
  if (regular_) return size_;
  int fd = static_cast<int>(native_);
  off_t end = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, 0, SEEK_SET);
  return end;
}

std::size_t PhotoFile::read(char* into, std::size_t n) {
  int fd = static_cast<int>(native_);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, into + got, n - got);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
      continue;
    }
    if (r == 0) break;
    if (errno == EINTR) continue;
    // Only a file that is not a regular file says "nothing yet".
    if (is_nothing_yet(errno) && gives_more_within_the_idle_limit(fd)) continue;
    break;
  }
  return got;
}

void PhotoFile::done_reading() {
  if (!for_rename_) close();
}

int PhotoFile::rename(const char* from, const char* to) {
  Place source = where_it_lies(from), target = where_it_lies(to);
  if (!folder_ || source.directory != target.directory) {
    errno = folder_ ? EXDEV : EBADF;
    return -1;
  }
  DeviceNotes none;  // a volume that could not be told is asked every time
  DeviceNotes& notes = volume_known_ ? run_device_notes() : none;
  return rename_no_replace(*folder_, source.name.data(), target.name.data(), volume_, system_rename_calls(), notes);
}

void PhotoFile::make_readable_by_all() {
  // A rename keeps the mode, so a file that had 0644 when it was read has it.
  if (!is_open() || !volume_known_ || readable_by_all_ || through_link_) return;
  give_mode_0644(static_cast<int>(native_), volume_, system_mode_calls(), run_device_notes());
}

namespace {

// Reads `listing` on until `name`: 1 found, 0 at its end, -1 with errno set
// where readdir() fails.
int find_in(DIR* listing, std::string_view name) {
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(listing);
    if (!entry) return errno == 0 ? 0 : -1;
    if (name == entry->d_name) return 1;
  }
}

// Whether `folder` lists `name`. A listing is read from the file
// system itself, not from the names the kernel keeps: 1 yes, 0 no, -1 with
// errno set when it cannot be read to its end (a listing cut short by an
// error may lack the very name).
int listed(Folder& folder, std::string_view name) {
  int dir = folder.readable();
  int fd = dir < 0 ? -1 : ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!listing) {
    int error = errno;
    if (fd >= 0) ::close(fd);
    errno = error;
    return -1;
  }
  int found = find_in(listing, name);
  int error = errno;
  ::closedir(listing);
  errno = error;
  return found;
}

}  // namespace

int PhotoFile::anything_at(const char* name) const {
  struct stat st {};
  const char* in_folder = where_it_lies(name).name.data();
  if (::fstatat(folder_->fd(), in_folder, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : -1;
  // After a failed rename the kernel of a FUSE mount keeps the name as it
  // was for a while, also once the mount is gone; the file system itself
  // may know better. Where it cannot tell, neither can the look, unless it
  // only refuses to list a folder that may be searched.
  int in_listing = listed(*folder_, in_folder);
  if (in_listing == -1 && (errno == EACCES || errno == EPERM)) return 1;
  return in_listing;
}

bool PhotoFile::is_own_entry(const char* own, const char* name) const {
  Place mine = where_it_lies(own), other = where_it_lies(name);
  if (mine.directory != other.directory) return false;
  // A photo read for -p alone is closed by now, and holds its folder no more.
  FolderHold folder = folder_ ? FolderHold::of(*folder_) : folder_for(mine.directory);
  struct stat a {}, b {};
  if (!folder || ::fstatat(folder->fd(), mine.name.data(), &a, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstatat(folder->fd(), other.name.data(), &b, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  // A FUSE driver may number an entry anew for each spelling of its name.
  // A name that is found but that the folder does not list is the entry
  // that the file system took it for, in other letter case: on a file system
  // that takes names in either case no two entries differ in case alone.
  return listed(*folder, other.name) == 0;
}

int PhotoFile::photo_at(const char* name, std::string_view head) const {
  int fd = ::openat(folder_->fd(), where_it_lies(name).name.data(),
                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT || names_a_link(errno) ? 0 : -1;
  struct stat st {};
  int same = 0;
  if (::fstat(fd, &st) != 0) {
    same = -1;
  } else if (S_ISREG(st.st_mode)) {
    same = volume_known_ &&
           FileIdentity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)).may_be(identity_);
    if (!same && regular_ && !head.empty() && st.st_size == size_) {
      std::vector<char> there(head.size());
      std::size_t got = 0;
      for (ssize_t r; got < head.size() && (r = ::read(fd, there.data() + got, head.size() - got)) > 0;)
        got += static_cast<std::size_t>(r);
      same = got == head.size() && std::string_view(there.data(), got) == head;
    }
  }
  ::close(fd);
  return same;
}

std::string link_target(const char* name) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(name, target.data(), target.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

FileIdentity FileIdentity::of_directory(std::string_view directory) {
  std::string name = directory.empty() ? std::string(".") : std::string(directory);
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return FileIdentity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
}

FileIdentity FileIdentity::of_file(std::string_view name) {
  struct stat st {};
  if (::stat(std::string(name).c_str(), &st) != 0) return {};
  return FileIdentity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
}

FileKind kind_of(const char* name) {
  struct stat st {};
  if (::lstat(name, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? FileKind::kNothing : FileKind::kUnknown;
  if (S_ISLNK(st.st_mode) && ::stat(name, &st) != 0) {
    return errno == ENOENT || names_a_link(errno) ? FileKind::kDanglingLink : FileKind::kUnknown;
  }
  if (S_ISDIR(st.st_mode)) return FileKind::kDirectory;
  return S_ISREG(st.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

bool out_of_files(int error) { return error == EMFILE || error == ENFILE; }

namespace {

// Whether `fd` is no open descriptor.
bool is_free(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// The lowest free descriptors below `limit`, up to `wanted` of them, found by
// poll() over a chunk of descriptors at a time: one that is not open is
// answered POLLNVAL, and so is one open for search alone (O_PATH, a photo's
// folder), which fcntl() tells from a free one. Empty when poll() fails.
std::vector<int> free_descriptors(int wanted, int limit) {
  constexpr int kChunk = 1024;
  std::vector<int> free;
  pollfd chunk[kChunk];
  for (int base = 0; base < limit && static_cast<int>(free.size()) < wanted; base += kChunk) {
    int count = std::min(kChunk, limit - base);
    for (int k = 0; k < count; ++k) chunk[k] = {base + k, 0, 0};
    if (::poll(chunk, static_cast<nfds_t>(count), 0) < 0) return {};
    for (int k = 0; k < count && static_cast<int>(free.size()) < wanted; ++k)
      if ((chunk[k].revents & POLLNVAL) && is_free(chunk[k].fd)) free.push_back(chunk[k].fd);
  }
  return free;
}

// The lowest free descriptors, taken one by one until `wanted` are held or
// none is left, then given back: where the limit is too high to poll below.
int take_and_give_back(int wanted) {
  std::vector<int> held;
  held.reserve(static_cast<std::size_t>(wanted));
  int source = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (source >= 0) held.push_back(source);
  while (source >= 0 && static_cast<int>(held.size()) < wanted) {
    int fd = ::fcntl(source, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) break;
    held.push_back(fd);
  }
  for (int fd : held) ::close(fd);
  return static_cast<int>(held.size());
}

// The descriptors polled at most.
constexpr rlim_t kPolledAtMost = 16384;

}  // namespace

int room_for_files(int wanted) {
  if (wanted <= 0) return 0;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return take_and_give_back(wanted);
  int span = static_cast<int>(std::min(limit.rlim_cur, kPolledAtMost));
  std::vector<int> free = free_descriptors(wanted, span);
  int room = static_cast<int>(free.size());
  if (room < wanted && limit.rlim_cur > kPolledAtMost) return take_and_give_back(wanted);
  // A descriptor at the highest of them grows the table to hold them all;
  // the table is never shrunk again.
  if (room > 0) {
    int highest = ::fcntl(0, F_DUPFD_CLOEXEC, free[static_cast<std::size_t>(room - 1)]);
    if (highest >= 0) ::close(highest);
  }
  return room;
}
