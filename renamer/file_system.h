// The file-system layer: the few calls whose form differs between POSIX and
// Windows (file_system_posix.cpp, file_system_windows.cpp). The steps of the
// tool (photonym.cpp) are written once, on top of these.
#ifndef PHOTONYM_FILE_SYSTEM_H
#define PHOTONYM_FILE_SYSTEM_H

#include <cstddef>
#include <cstdint>

// Identifies one file, so that a step acts on the file that was read and on
// no other that may have taken its name since.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  unsigned mode = 0;  // permission bits; 0644 or 0444 on Windows (read-only)
  bool known = false;
};

// A photo opened for reading. On Windows the handle is kept until the photo
// has been renamed through it, so that the rename acts on the file that was
// read.
class PhotoFile {
 public:
  // `for_rename`: the photo may be renamed and have its mode set later.
  explicit PhotoFile(bool for_rename = false) : for_rename_(for_rename) {}
  ~PhotoFile();
  PhotoFile(const PhotoFile&) = delete;
  PhotoFile& operator=(const PhotoFile&) = delete;

  // Opens `path` for reading. A FIFO without a writer or a device that would
  // make the open wait does not block it. False when it cannot be opened.
  bool open(const char* path);
  // Whether the file is a regular file, whose size is known from the start.
  bool regular() const { return regular_; }
  // The file's size, or -1 when it cannot be told.
  long long size();
  // Reads up to n bytes at the current position; fewer only at the end of
  // the file or on an error.
  std::size_t read(char* into, std::size_t n);
  // Reading is over. POSIX closes the file here; Windows keeps the handle
  // for the rename.
  void done_reading();
  const FileId& id() const { return id_; }
  // The platform's handle (a file descriptor, or a HANDLE), -1 when closed.
  std::intptr_t handle() const { return handle_; }

 private:
  void close();

  bool for_rename_;
  std::intptr_t handle_ = -1;
  bool regular_ = false;
  long long size_ = -1;
  FileId id_;
};

// Bytes that the platform reads as part of a path ('/' on POSIX; also '\',
// ':' and the other bytes that Windows refuses in a name): a date text must
// not bring one into a new file name.
bool is_path_byte(unsigned char byte);

// Renames the photo at `from` to `to` in the same directory, never replacing
// or deleting a file that photonym did not put there itself. Returns 0, or
// -1 with errno set (EEXIST when `to` is taken).
int rename_no_replace(PhotoFile& photo, const char* from, const char* to);

// True when a file is at `name` (a dangling symlink does not count).
bool name_exists(const char* name);

// Gives the renamed photo, now at `name`, mode 0644 (on Windows: clears the
// read-only attribute), but only if `name` still is that photo.
void set_mode_0644(PhotoFile& photo, const char* name);

#ifndef _WIN32
#include <functional>

// The system calls of the POSIX no-replace rename, gathered in one table so
// that tests can force each branch, and change the file system between two
// calls, without touching the C library.
struct RenameCalls {
  // renameat2(RENAME_NOREPLACE); ENOSYS where the platform has none.
  std::function<int(const char* from, const char* to)> rename_exclusive;
  // Creates an empty file at `name` unless one exists (O_CREAT | O_EXCL), and
  // tells which file it made.
  std::function<int(const char* name, FileId& made)> reserve;
  // True when the file at `name` (not following a symlink) is `id`.
  std::function<bool(const char* name, const FileId& id)> is_file;
  // rename(), which replaces what is at `to`.
  std::function<int(const char* from, const char* to)> replace;
  std::function<int(const char* name)> remove;
};

// The table of the real system calls.
const RenameCalls& system_rename_calls();

// The POSIX rename step: the file system's own no-replace rename where it has
// one, else the name is reserved with an exclusive create and the photo
// renamed over that reservation. `photo` must still be the file at `from`
// when it is renamed over the reservation.
int rename_no_replace(const char* from, const char* to, const FileId& photo, const RenameCalls& calls);

// Gives mode 0644 to the file at `name` if it is the file `id` names; a
// symlink at `name` is never followed.
void set_mode_if_same_file(const char* name, const FileId& id);
#endif

#endif
