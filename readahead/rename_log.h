// The renames of a run, kept to tell which photos read ahead of their turn a
// rename may have spoiled: a photo opened before a rename that took, freed or
// moved its name, or moved the file itself, is not what a read at its turn
// would find, and is opened again. Used by the thread that handles the photos
// alone.
#ifndef PHOTONYM_READAHEAD_RENAME_LOG_H
#define PHOTONYM_READAHEAD_RENAME_LOG_H

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/photo_file.h"

class RenameLog {
 public:
  // The photo `file` was renamed from `from` to `to`.
  void record(const char* from, const char* to, const FileIdentity& file);
  // How many renames have been recorded.
  std::uint64_t count() const { return count_; }
  // Whether a rename recorded after the first `seen` may have changed what
  // `name`, opened as `opened`, stands for. Only names and the file's identity
  // are compared, so that the common path costs no system call; a false alarm
  // costs one more open.
  bool may_have_changed(const char* name, const FileIdentity& opened, std::uint64_t seen) const;

  // The log keeps this many renames; a photo opened before the oldest of
  // them counts as changed.
  static constexpr std::size_t kKept = 1024;

 private:
  // The last component of a name, hashed with its ASCII letters folded.
  struct NameKey {
    std::uint64_t hash = 0;
    bool aliasable = false;  // may name the same file as a name of another hash
  };
  struct Rename {
    std::uint64_t number;
    NameKey from, to;
    FileIdentity file;
  };

  static NameKey key_of(const char* path);

  std::uint64_t count_ = 0;
  std::deque<Rename> recent_;
};

#endif
