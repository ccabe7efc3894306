// The POSIX folder of a photo, and the rename and mode steps behind PhotoFile
// (posix_rename.cpp), with their system calls gathered in tables, so that
// tests can force each branch and change the file system at the exact
// instant between two calls. Private to the platform and its tests.
#ifndef PHOTONYM_PLATFORM_POSIX_RENAME_H
#define PHOTONYM_PLATFORM_POSIX_RENAME_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/photo_file.h"

// A directory, opened once by its name and kept while the photos in it are
// handled: each is opened, tested and renamed relative to it, so that a
// symbolic link or a folder that is swapped meanwhile cannot send a call
// into another directory.
class Folder;

// A hold on a folder: it stays open while it is held, by the photos opened
// in it and by the cache of the last one. The count is the folder's own, so
// that holding one asks nothing of the C++ runtime's polymorphic types (a
// sanitizer that checks them opens a pipe, and a run may have no
// descriptor to spare).
class FolderHold {
 public:
  FolderHold() = default;
  FolderHold(const FolderHold& other) noexcept : folder_(other.folder_) { take(); }
  FolderHold(FolderHold&& other) noexcept : folder_(std::exchange(other.folder_, nullptr)) {}
  FolderHold& operator=(FolderHold other) noexcept {
    std::swap(folder_, other.folder_);
    return *this;
  }
  ~FolderHold() { give_back(); }

  // A new hold on `folder`.
  static FolderHold of(Folder& folder) noexcept {
    FolderHold hold;
    hold.folder_ = &folder;
    hold.take();
    return hold;
  }
  // The hold that `folder` stands for (a photo's, given up by release()).
  static FolderHold adopt(Folder* folder) noexcept {
    FolderHold hold;
    hold.folder_ = folder;
    return hold;
  }
  // Gives up the hold without letting go of the folder: the caller keeps it.
  Folder* release() noexcept { return std::exchange(folder_, nullptr); }

  Folder* operator->() const { return folder_; }
  Folder& operator*() const { return *folder_; }
  explicit operator bool() const { return folder_ != nullptr; }

 private:
  void take() noexcept;
  void give_back() noexcept;
  Folder* folder_ = nullptr;
};

class Folder {
 public:
  // The directory `name` ("" for the current one); none, with errno set,
  // when it cannot be opened.
  static FolderHold open(std::string_view name);
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& name() const { return name_; }
  // Its descriptor: opened for search alone where the system can (O_PATH),
  // so that a directory that may be searched but not listed serves as it
  // does by name.
  int fd() const { return fd_; }
  // A descriptor of it open for reading, which locks and listings need;
  // opened at the first need. -1, with errno set, where it cannot be.
  int readable();

 private:
  friend class FolderHold;
  Folder(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
  std::string name_;
  int fd_;
  int readable_ = -1;
  int readable_error_ = 0;  // why it could not be opened
  std::once_flag readable_opened_;
  std::atomic<int> holds_{0};
};

// The folder of `directory` ("" for the current one): the last one opened
// when that was the same directory, so that the photos of one folder cost
// one open of it. None, with errno set, when it cannot be opened.
FolderHold folder_for(std::string_view directory);

// What a file system refused, remembered per device for the rest of the run,
// so that it is not asked again for every photo.
class DeviceNotes {
 public:
  enum class Modes { kUnknown, kKept, kNotKept };

  bool lacks_no_replace_rename(std::uint64_t device) const { return find(device).no_replace_missing; }
  void note_no_replace_rename_missing(std::uint64_t device) { entry(device).no_replace_missing = true; }
  Modes modes(std::uint64_t device) const { return find(device).modes; }
  void note_modes(std::uint64_t device, Modes modes) { entry(device).modes = modes; }

 private:
  struct Entry {
    std::uint64_t device = 0;
    bool no_replace_missing = false;
    Modes modes = Modes::kUnknown;
  };
  Entry find(std::uint64_t device) const;
  Entry& entry(std::uint64_t device);

  std::vector<Entry> entries_;  // a run meets a handful of devices at most
};

// The calls of the rename step, each on names in the folder `dir` (a
// descriptor).
struct RenameCalls {
  // renameat2(RENAME_NOREPLACE); ENOSYS where the system has none.
  std::function<int(int dir, const char* from, const char* to)> rename_exclusive;
  // Takes the advisory lock on the folder by which photonym runs exclude
  // each other; false when it cannot be had.
  std::function<bool(Folder& folder)> lock;
  std::function<void(Folder& folder)> unlock;
  // fstatat() without following a link: 0 when anything is at `name`, a
  // dangling symlink included; -1 with errno otherwise (ENOENT: the name is
  // free).
  std::function<int(int dir, const char* name)> look_up;
  // renameat(), which replaces what is at `to` on most file systems.
  std::function<int(int dir, const char* from, const char* to)> rename;
};

// The table of the real system calls.
const RenameCalls& system_rename_calls();

// Renames `from` to `to`, names in `folder`, never replacing a file: the
// file system's own no-replace rename where it has one; else, under the
// folder's lock, renameat() once the name was found free. `device` is the
// photo's device, by which a missing no-replace rename is remembered: where
// the call is answered ENOSYS or EOPNOTSUPP, or EINVAL for a name that every
// file system takes (an EINVAL for another name may refuse the name alone).
// Returns 0, or -1 with errno set (EEXIST when `to` is taken).
int rename_no_replace(Folder& folder, const char* from, const char* to, std::uint64_t device, const RenameCalls& calls,
                      DeviceNotes& notes);

struct ModeCalls {
  std::function<int(int fd, unsigned mode)> change_mode;  // fchmod()
  std::function<unsigned(int fd)> mode_of;                // fstat()'s permission bits
};

const ModeCalls& system_mode_calls();

// Gives the open file `fd`, on `device`, mode 0644, unless that device is
// known to keep no modes. A file system that refuses the call, or takes it
// and keeps the old mode (exFAT, NTFS without a user mapping), is noted.
void give_mode_0644(int fd, std::uint64_t device, const ModeCalls& calls, DeviceNotes& notes);

// The notes of this run.
DeviceNotes& run_device_notes();

#endif
