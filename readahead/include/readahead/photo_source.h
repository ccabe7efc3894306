// The arguments of a run, handed one at a time, in their order, to the loop
// that handles them: each photo opened, with its first block read. Where
// photos are slow to read (a cold disk, a network share, a FUSE mount),
// helper threads open and read the next ones ahead of their turn; what the
// loop sees of a photo is what a run that opens each photo only at its turn
// would see. What the read-ahead must hear from the loop (a photo is done
// with, about to be renamed, or was renamed) it hears through the Photo the
// loop holds. A photo's bytes are its own for as long as it lives: the
// photo at its turn holds the process's read buffer, and gives it back
// when it is handed back.
#ifndef PHOTONYM_READAHEAD_PHOTO_SOURCE_H
#define PHOTONYM_READAHEAD_PHOTO_SOURCE_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/photo_file.h"
#include "readahead/read_policy.h"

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
  // Its place among the arguments, from 0 (its source's size() for a file
  // read aside).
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
  // not known), then as far as read_to went. They last as long as the photo.
  std::string_view head() const { return {room_, loaded_}; }
  // Reads on, until the first `size` bytes of the file are in the head (at
  // most kReadLimit). False when the file gave fewer.
  bool read_to(std::size_t size);
  // Reading is over: the file is closed unless it is to be renamed.
  void done_reading();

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
  Photo(PhotoSource* source, const Argument& argument, std::size_t index, bool for_rename);
  // Room for the first `size` bytes, those loaded kept.
  void make_room(std::size_t size);

  PhotoSource* source_;
  const char* name_;
  bool is_photo_;
  std::size_t index_;
  PhotoFile file_;
  // Where its head lies: the process's read buffer, borrowed for the photo
  // at its turn, or room of its own (for a photo handed over while another
  // holds the buffer, or read aside).
  char* room_ = nullptr;
  std::size_t room_size_ = 0;
  std::unique_ptr<char[]> own_room_;
  std::size_t loaded_ = 0;
  int open_error_ = 0;
  std::optional<std::size_t> position_;  // among the source's photos
};

class PhotoSource {
 public:
  // The arguments are handed over in this order. `for_rename`: the photos
  // will be renamed. `fixed_window` > 0 reads that many ahead from the first
  // photo on (for tests).
  PhotoSource(std::vector<Argument> arguments, bool for_rename, int fixed_window = 0);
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
  // The file `name`, which is none of the arguments, opened now for reading
  // alone, with its first block read: a file that the loop looks at beside
  // the photo at its turn (photonym-undo, at the old name of a line). Its
  // index() is size(); the read-ahead takes no notice of it.
  Photo aside(const char* name);

  // Every argument not yet handed over, in order, as next() gives them, each
  // handed back before the next is handed over: for (Photo& photo : source).
  // The iterator holds the photo at its turn; only ++ hands over the next.
  class End {};
  class Iterator {
   public:
    Photo& operator*() { return *photo_; }
    Iterator& operator++() {
      photo_.reset();
      hand_over();
      return *this;
    }
    bool operator!=(End) const { return photo_.has_value(); }

   private:
    friend class PhotoSource;
    explicit Iterator(PhotoSource* source) : source_(source) { hand_over(); }
    void hand_over() {
      if (source_->handed_ < source_->size()) photo_.emplace(source_->next());
    }
    PhotoSource* source_;
    std::optional<Photo> photo_;
  };
  Iterator begin() { return Iterator(this); }
  End end() { return {}; }

 private:
  friend class Photo;
  struct Ahead;  // the read-ahead: its window, its ring and the renames it must hear of

  void open_at_its_turn(Photo& photo);
  bool open_and_read_first_block(Photo& photo);
  void done_reading(Photo& photo);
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
  std::unique_ptr<Ahead> ahead_;
  int gone_ = 0;
};

// Releases the process's read buffer, once the last photo of the run is
// handed back; photos handed over after that read into room of their own.
void release_read_buffer();

#endif
