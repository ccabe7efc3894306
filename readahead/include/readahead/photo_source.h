// The arguments of a run, handed one at a time, in their order, to the loop
// that handles them: each photo opened, with its first block read. Where
// photos are slow to read (a cold disk, a network share, a FUSE mount),
// helper threads open and read the next ones ahead of their turn; what the
// loop sees of a photo is what a run that opens each photo only at its turn
// would see. What the read-ahead must hear from the loop (a photo is done
// with, about to be renamed, or was renamed) it hears through the Photo the
// loop holds.
#ifndef PHOTONYM_READAHEAD_PHOTO_SOURCE_H
#define PHOTONYM_READAHEAD_PHOTO_SOURCE_H

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/photo_file.h"

// A photo's first block: what is read of it before it is handed over, and
// all that a helper reads of it ahead of its turn.
inline constexpr std::size_t kFirstBlock = 4 * 1024;

// One argument of the run: its name, and whether it is a photo (it passed
// the name test, which comes before any open). Only a photo is opened.
struct Argument {
  const char* name;
  bool is_photo;
};

class PhotoSource;

// One argument at its turn. When it goes out of scope it is handed back to
// its source, which closes it.
class Photo {
 public:
  Photo(Photo&& other) noexcept;
  Photo& operator=(Photo&&) = delete;
  ~Photo();

  const char* name() const { return name_; }
  // Its place among the arguments, from 0.
  std::size_t index() const { return index_; }
  bool is_photo() const { return is_photo_; }
  // False for an argument that is no photo, and for a photo that could not be
  // opened, for the reason open_error() gives (an errno value).
  bool is_open() const { return file_.is_open(); }
  int open_error() const { return open_error_; }
  // Not opened since nothing is at its name, or its directory is not there
  // (PhotoFile::name_missing, directory_missing).
  bool name_missing() const { return file_.name_missing(); }
  bool directory_missing() const { return file_.directory_missing(); }
  // Whether the file is a regular file, and its size (-1 when it cannot be
  // told).
  bool regular() const { return file_.regular(); }
  long long size() { return file_.size(); }

  // Its first bytes, as far as they are read: its first block (less of a
  // smaller file, none of a file that is not a regular file, whose size is
  // not known), then as far as read_to went. Empty once a later argument is
  // handed over, whose bytes take their place.
  std::string_view head() const;
  // Reads on, until the first `size` bytes of the file are in the head (at
  // most the source's buffer). False when the file gave fewer.
  bool read_to(std::size_t size);
  // Reading is over: the file is closed unless it is to be renamed.
  void done_reading() { file_.done_reading(); }

  // Gives it the name `to` in its directory, never replacing a file
  // (PhotoFile::rename); the source hears of it. 0, or -1 with errno set.
  int rename(const char* to);
  // Whether `name` is the photo's own name (PhotoFile::is_named): in other
  // letter case too, where the file system takes names so.
  bool is_named(const char* name) const { return file_.is_named(name_, name); }
  // After a rename to `to` that answered the failure `error`: whether it
  // took effect all the same, as where a network mount lost the answer, or
  // whether that cannot be known (PhotoFile::outcome_of_failed_rename).
  // Unless it was refused, the source hears of the rename.
  PhotoFile::Outcome outcome_of_failed_rename(const char* to, int error);
  void make_readable_by_all() { file_.make_readable_by_all(); }

 private:
  friend class PhotoSource;
  Photo(PhotoSource* source, const Argument& argument, std::size_t index, bool for_rename)
      : source_(source), name_(argument.name), is_photo_(argument.is_photo), index_(index), file_(for_rename) {}
  bool holds_the_buffer() const;

  PhotoSource* source_;
  const char* name_;
  bool is_photo_;
  std::size_t index_;
  PhotoFile file_;
  std::size_t loaded_ = 0;
  int open_error_ = 0;
  std::optional<std::size_t> position_;  // among the source's photos
};

class PhotoSource {
 public:
  // The arguments are handed over in this order. `for_rename`: the photos
  // will be renamed. `buffer`: where the bytes read of the photo at its turn
  // lie (the process's read buffer). `fixed_window` > 0 reads that many ahead
  // from the first photo on (for tests).
  PhotoSource(std::vector<Argument> arguments, bool for_rename, std::span<char> buffer, int fixed_window = 0);
  ~PhotoSource();
  PhotoSource(const PhotoSource&) = delete;
  PhotoSource& operator=(const PhotoSource&) = delete;

  std::size_t size() const { return arguments_.size(); }
  // The error by which a file system of the photos was seen to go away
  // (file_system_gone: ENOTCONN, ECONNABORTED), in an open, a read or a
  // rename of the photos handed over so far; 0 where none was.
  int file_system_went_away() const { return gone_; }
  // The next argument, open unless it is no photo or cannot be opened, with
  // its first block read. Called at most size() times.
  Photo next();

  // Every argument in order, as next() gives them: for (Photo photo : source).
  class Iterator {
   public:
    Photo operator*() const { return source_->next(); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    friend class PhotoSource;
    Iterator(PhotoSource* source, std::size_t at) : source_(source), at_(at) {}
    PhotoSource* source_;
    std::size_t at_;
  };
  Iterator begin() { return {this, handed_}; }
  Iterator end() { return {this, arguments_.size()}; }

 private:
  friend class Photo;
  struct Ahead;  // the read-ahead: its window, its ring and the renames it must hear of

  void open_at_its_turn(Photo& photo);
  void handled(Photo& photo);
  void before_rename();
  void renamed(const Photo& photo, const char* to);
  void failed(int error);
  void read_ahead_after(std::size_t handled);
  bool start_reading_ahead();

  std::vector<Argument> arguments_;
  std::vector<const char*> photos_;  // the names of the photos among them
  std::size_t handed_ = 0;           // arguments handed over
  std::size_t next_photo_ = 0;       // the position of the next photo among the photos
  bool for_rename_;
  std::span<char> buffer_;
  std::unique_ptr<Ahead> ahead_;
  int gone_ = 0;
};

#endif
