// The file-system layer: the few calls whose form differs between POSIX and
// Windows (file_system_posix.cpp, file_system_windows.cpp). The steps of the
// tool (photonym.cpp) are written once, on top of these.
#ifndef PHOTONYM_FILE_SYSTEM_H
#define PHOTONYM_FILE_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <utility>

// Identifies one file while it is open.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  unsigned mode = 0;  // permission bits; 0644 or 0444 on Windows (read-only)
  bool known = false;
};

// A photo opened for reading. A photo that is to be renamed stays open until
// it has been renamed and given its mode, so that both act on the very file
// that was read (the mode is set through the open file; on Windows the rename
// goes through it too).
class PhotoFile {
 public:
  // `for_rename`: the photo may be renamed and have its mode set later.
  explicit PhotoFile(bool for_rename = false) : for_rename_(for_rename) {}
  ~PhotoFile();
  PhotoFile(const PhotoFile&) = delete;
  PhotoFile& operator=(const PhotoFile&) = delete;
  // A photo opened ahead of its turn is handed to the one that handles it.
  PhotoFile(PhotoFile&& other) noexcept { take(other); }
  PhotoFile& operator=(PhotoFile&& other) noexcept {
    if (this != &other) {
      close();
      take(other);
    }
    return *this;
  }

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
  // Reading is over: the file is closed unless it is to be renamed.
  void done_reading();
  bool is_open() const { return handle_ != -1; }

  // Renames the photo, opened as `from`, to `to` in the same directory,
  // never replacing a file that is there. Returns 0, or -1 with errno set
  // (EEXIST when `to` is taken).
  int rename(const char* from, const char* to);
  // Gives the renamed photo mode 0644 (on Windows: clears the read-only
  // attribute), on that file alone; a failure is not reported.
  void set_mode_0644();

  const FileId& id() const { return id_; }

 private:
  void close();
  void take(PhotoFile& other) {
    for_rename_ = other.for_rename_;
    handle_ = std::exchange(other.handle_, -1);
    regular_ = other.regular_;
    size_ = other.size_;
    id_ = other.id_;
  }

  bool for_rename_;
  std::intptr_t handle_ = -1;  // a file descriptor, or a HANDLE
  bool regular_ = false;
  long long size_ = -1;
  FileId id_;
};

// Bytes that the platform reads as part of a path ('/' on POSIX; also '\',
// ':' and the other bytes that Windows refuses in a name): a date text must
// not bring one into a new file name.
bool is_path_byte(unsigned char byte);

// True when a file is at `name` (a dangling symlink does not count).
bool name_exists(const char* name);

// True when `path` names a regular file (through symlinks): the only kind of
// file that is opened ahead of its turn.
bool is_regular_file(const char* path);

// How many photos may be open ahead of their turn at once: bounded by the
// process's limit of open files, so that the photo at its turn can always be
// opened. 0 on Windows, which reads one photo at a time.
int read_ahead_limit();

// Makes room in the process's table of descriptors for `count` open at once.
// Called while the process has one thread: a table that grows while threads
// run makes them all wait for the kernel to retire the old one.
void make_room_for_descriptors(int count);

#endif
