// The file-system layer on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "command_line.h"
#include "file_system.h"

namespace {

int descriptor(const PhotoFile& file) { return static_cast<int>(file.handle()); }

FileId id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<unsigned>(st.st_mode & 07777), true};
}

bool same_file(const FileId& a, const FileId& b) { return a.device == b.device && a.inode == b.inode; }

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

// Mode 0: until the photo takes its place, nobody but root can open the
// reservation to write into it, where the rename would then lose the bytes.
int reserve(const char* name, FileId& made) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct stat st {};
  bool known = ::fstat(fd, &st) == 0;
  // Closed at once: some FUSE file systems keep a file that is replaced while
  // open under a hidden name.
  ::close(fd);
  made = known ? id_of(st) : FileId{};
  return 0;
}

bool is_file(const char* name, const FileId& id) {
  struct stat st {};
  return id.known && ::lstat(name, &st) == 0 && same_file(id_of(st), id);
}

// The answers of a file system that has no no-replace rename (FUSE file
// systems and network shares answer EINVAL), or of a kernel without one.
bool refused_as_unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// The reservation is removed only while it is still the empty file that was
// made: something else may have been put at its name meanwhile.
void release_reservation(const char* to, const FileId& reservation, const RenameCalls& calls) {
  int error = errno;
  if (calls.is_file(to, reservation)) (void)calls.remove(to);
  errno = error;
}

int rename_over_reservation(const char* from, const char* to, const FileId& photo, const RenameCalls& calls) {
  FileId reservation;
  if (calls.reserve(to, reservation) != 0) return -1;
  // What stands at `from` now is renamed, whatever it is: it must still be
  // the photo that was read, and not a file that took its name.
  if (photo.known && !calls.is_file(from, photo)) {
    errno = ENOENT;
    release_reservation(to, reservation, calls);
    return -1;
  }
  if (calls.replace(from, to) == 0) return 0;
  // rename() replaces a file by definition; one that answers EEXIST belongs
  // to a file system whose rename never replaces (some FUSE and network file
  // systems). Once the reservation is gone, that rename is the no-replace one.
  bool neverReplaces = errno == EEXIST;
  release_reservation(to, reservation, calls);
  return neverReplaces ? calls.replace(from, to) : -1;
}

}  // namespace

const RenameCalls& system_rename_calls() {
  static const RenameCalls calls{rename_exclusive, reserve, is_file, ::rename, ::unlink};
  return calls;
}

int rename_no_replace(const char* from, const char* to, const FileId& photo, const RenameCalls& calls) {
  if (calls.rename_exclusive(from, to) == 0) return 0;
  if (!refused_as_unsupported(errno)) return -1;
  return rename_over_reservation(from, to, photo, calls);
}

int rename_no_replace(PhotoFile& photo, const char* from, const char* to) {
  return rename_no_replace(from, to, photo.id(), system_rename_calls());
}

PhotoFile::~PhotoFile() { close(); }

void PhotoFile::close() {
  if (handle_ >= 0) ::close(descriptor(*this));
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
  off_t end = ::lseek(descriptor(*this), 0, SEEK_END);
  ::lseek(descriptor(*this), 0, SEEK_SET);
  return end;
}

std::size_t PhotoFile::read(char* into, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(descriptor(*this), into + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

void PhotoFile::done_reading() { close(); }

void set_mode_if_same_file(const char* name, const FileId& id) {
  if (!id.known) return;
  int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && same_file(id_of(st), id)) (void)::fchmod(fd, 0644);
  ::close(fd);
}

void set_mode_0644(PhotoFile& photo, const char* name) {
  // A rename keeps the mode, so a file that had 0644 when it was read has it.
  if (photo.id().mode == 0644) return;
  set_mode_if_same_file(name, photo.id());
}

bool name_exists(const char* name) { return ::access(name, F_OK) == 0; }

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
