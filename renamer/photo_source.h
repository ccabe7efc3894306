// The photos of a run, handed to the loop that handles them one at a time in
// the order of the arguments: each opened, with its first block read into the
// read buffer. Where photos are slow to read (a cold disk, a network share, a
// FUSE mount), helper threads open and read the next ones ahead of their turn
// (read_ring.h); what the loop prints and renames is what a run that opens
// each photo only at its turn would print and rename. What the read-ahead
// must hear from the loop (a photo is done with, a photo is about to be
// renamed, or was) it hears through the Photo the loop already holds.
#ifndef PHOTONYM_PHOTO_SOURCE_H
#define PHOTONYM_PHOTO_SOURCE_H

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "file_system.h"
#include "read_ahead_window.h"
#include "read_ring.h"
#include "rename_log.h"

class PhotoSource;

// One photo at its turn. When it goes out of scope it is handed back to its
// source, which closes it.
class Photo {
 public:
  Photo(Photo&& other) noexcept;
  Photo& operator=(Photo&&) = delete;
  ~Photo();

  // False when it could not be opened, for the reason open_error() gives
  // (an errno value).
  bool is_open() const { return file_.is_open(); }
  int open_error() const { return open_error_; }
  PhotoFile& file() { return file_; }
  // How many of its first bytes are in the read buffer already.
  std::size_t loaded() const { return loaded_; }
  // Reading is over (PhotoFile::done_reading).
  void done_reading() { file_.done_reading(); }
  // Gives it the name `to` (PhotoFile::rename); the source hears of it.
  int rename(const char* from, const char* to);
  // After a rename that reported a failure: whether it took effect all the
  // same (nothing left at `from`, the photo at `to`), as where a network
  // mount lost the answer. The source then hears of the rename.
  bool took_effect(const char* from, const char* to);
  void make_readable_by_all() { file_.make_readable_by_all(); }

 private:
  friend class PhotoSource;
  Photo(PhotoSource* source, bool for_rename) : source_(source), file_(for_rename) {}

  PhotoSource* source_;
  PhotoFile file_;
  std::size_t loaded_ = 0;
  int open_error_ = 0;
  std::optional<std::size_t> position_;  // among the source's photos
};

class PhotoSource {
 public:
  // The photos among the names from `first` to `last` are those that `is_photo` accepts (the name
  // test, which comes before any open); they are handled in that order.
  // `for_rename`: they will be renamed. `buffer`: the read buffer of
  // kReadLimit bytes. `fixed_window` > 0 reads that many ahead from the first
  // photo on (for tests).
  PhotoSource(const char* const* first, const char* const* last, bool (*is_photo)(const char*), bool for_rename,
              char* buffer, int fixed_window = 0);
  PhotoSource(const std::vector<const char*>& names, bool (*is_photo)(const char*), bool for_rename, char* buffer,
              int fixed_window = 0)
      : PhotoSource(names.data(), names.data() + names.size(), is_photo, for_rename, buffer, fixed_window) {}
  ~PhotoSource();
  PhotoSource(const PhotoSource&) = delete;
  PhotoSource& operator=(const PhotoSource&) = delete;

  // The photo `path`, the next of the photos (or a name of none of them,
  // which is opened at its turn): open unless it cannot be opened, with its
  // first block in the buffer.
  Photo open(const char* path);

 private:
  friend class Photo;
  void open_at_its_turn(const char* path, Photo& photo);
  void handled(Photo& photo);
  void before_rename();
  void renamed(const char* from, const char* to, const FileIdentity& file);
  void read_ahead_after(std::size_t handled);
  bool start_reading_ahead();

  std::vector<const char*> photos_;
  std::size_t next_ = 0;  // the position of the next photo among them
  bool for_rename_;
  char* buffer_;
  ReadAheadWindow window_;
  RenameLog log_;
  std::unique_ptr<ReadRing> ring_;  // made once reading ahead first pays
  bool gave_up_ = false;            // no room for reading ahead
};

#endif
