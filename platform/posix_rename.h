// The POSIX rename and mode steps behind PhotoFile (posix_rename.cpp), with
// their system calls gathered in tables, so that tests can force each branch
// and change the file system at the exact instant between two calls. Private
// to the platform and its tests.
#ifndef PHOTONYM_PLATFORM_POSIX_RENAME_H
#define PHOTONYM_PLATFORM_POSIX_RENAME_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

struct RenameCalls {
  // renameat2(RENAME_NOREPLACE); ENOSYS where the system has none.
  std::function<int(const char* from, const char* to)> rename_exclusive;
  // Takes the advisory lock on `directory` by which photonym runs exclude
  // each other; false when it cannot be had.
  std::function<bool(const std::string& directory)> lock;
  std::function<void()> unlock;
  // lstat(): 0 when anything is at `name`, a dangling symlink included;
  // -1 with errno otherwise (ENOENT: the name is free).
  std::function<int(const char* name)> look_up;
  // rename(), which replaces what is at `to` on most file systems.
  std::function<int(const char* from, const char* to)> rename;
};

// The table of the real system calls.
const RenameCalls& system_rename_calls();

// Renames `from` to `to`, a name in the same directory, never replacing a
// file: the file system's own no-replace rename where it has one; else, under
// the directory's lock, rename() once lstat() has found the name free.
// `device` is the photo's device, by which a missing no-replace rename is
// remembered. Returns 0, or -1 with errno set (EEXIST when `to` is taken).
int rename_no_replace(const char* from, const char* to, std::uint64_t device, const RenameCalls& calls,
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
