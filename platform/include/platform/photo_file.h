// The photo file: the few things the programs ask of the file system, in the
// words of their job (open a photo, read its head, give it its new name, make
// it readable by all), with one source file per platform behind them
// (photo_file_posix.cpp, photo_file_windows.cpp).
#ifndef PHOTONYM_PLATFORM_PHOTO_FILE_H
#define PHOTONYM_PLATFORM_PHOTO_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Which file an open photo is, or a directory. Identities are only compared.
class FileIdentity {
 public:
  // An identity that could not be told.
  FileIdentity() = default;
  FileIdentity(std::uint64_t volume, std::uint64_t file) : volume_(volume), file_(file), known_(true) {}

  // The directory `directory` (the current one where empty), as the system
  // finds it now.
  static FileIdentity of_directory(std::string_view directory);
  // The file that `name` names, through symbolic links, as the system finds
  // it now.
  static FileIdentity of_file(std::string_view name);

  bool known() const { return known_; }

  // Whether the two may be the same file: one that could not be told may be
  // any file.
  bool may_be(const FileIdentity& other) const {
    return !known_ || !other.known_ || (volume_ == other.volume_ && file_ == other.file_);
  }

 private:
  friend class EntryKeys;

  std::uint64_t volume_ = 0;
  std::uint64_t file_ = 0;
  bool known_ = false;
};

// Keys that two names share when the system finds them as one entry of one
// directory ("./a.jpg" and "a.jpg", or a directory named through a link):
// the identity of the directory and the entry's name in it; where the
// directory cannot be looked at, the name itself. The directory of the last
// name is remembered for the names that follow in it.
class EntryKeys {
 public:
  std::string key(std::string_view name);

 private:
  std::string last_directory_;
  FileIdentity last_identity_;
  bool any_ = false;
};

// The directory a photo was opened in, on POSIX systems (posix_rename.h),
// which the photo holds while it is open.
class Folder;

// A photo opened for reading. A photo that is to be renamed stays open until
// it has its new name and its mode, so that both reach the very file that was
// read. Its name is resolved once: the photo is opened, tested and renamed in
// the directory its name named when it was opened (on POSIX relative to a
// descriptor of it), so that a symbolic link or a folder swapped meanwhile
// cannot take it into another directory.
class PhotoFile {
 public:
  // `for_rename`: the photo may get a new name and be made readable later.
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

  // Opens `path` for reading, without waiting for a FIFO's writer or a
  // device. False, with errno set, when it cannot be opened.
  bool open(const char* path);
  // The same for a regular file alone (through symbolic links): anything else
  // is not opened at all, and errno is 0. The only kind of file that is
  // opened ahead of its turn.
  bool open_regular(const char* path);
  bool is_open() const { return native_ != -1; }
  // Takes the entry `path` itself (a file, or a symbolic link as a link),
  // to be given a new name by rename() alone, without opening it for
  // reading where the system renames it by its name: a photo's companion,
  // whose bytes are none of the programs' business. False, with errno set,
  // when nothing is there (name_missing() and directory_missing() tell as
  // after open()) or a directory is (EISDIR).
  bool hold_entry(const char* path);
  // Whether the photo was opened, or its entry held, so that it may be renamed.
  bool is_held() const { return is_open() || held_; }
  // After an open that failed: nothing is at the name, not even a symbolic
  // link; and whether that is because its directory is not there, or is no
  // directory, so that no name in it is.
  bool name_missing() const { return name_missing_; }
  bool directory_missing() const { return directory_missing_; }
  // Whether the file is a regular file, whose size is known from the start.
  bool regular() const { return regular_; }
  // The file's size, or -1 when it cannot be told.
  long long size();
  // Reads up to n bytes at the current position; fewer at the end of the
  // file, on an error, and from a file that is not a regular file once it
  // has given nothing for kIdleLimitMs.
  std::size_t read(char* into, std::size_t n);
  // Reading is over: the file is closed unless it is to be renamed.
  void done_reading();

  // Renames the photo, opened as `from`, to `to` in the same directory,
  // never replacing a file that is there. Returns 0, or -1 with errno set
  // (EEXIST when `to` is taken, EXDEV when `to` names another directory).
  int rename(const char* from, const char* to);

  // What came of a rename from `from` to `to` that answered a failure,
  // `error`: where a FUSE or network mount lost the answer, it may have
  // taken effect all the same. It took effect where nothing is left at
  // `from` (not even a dangling symbolic link; where the system still knows
  // the name from before, as a FUSE mount's cache of names does, the
  // directory is listed) and the photo is at `to`: the same file, or, since
  // a FUSE or network mount may show it under another identity, a regular
  // file of its size that begins with `head`, the first bytes read of it.
  // A look at `from` that may come from what the kernel keeps of the names
  // counts only where the directory's listing confirms it. It was refused
  // where the request never reached the file system (ENOTCONN from a FUSE
  // mount whose daemon is gone), and where the photo is still at `from` or
  // at neither name, unless `error` may stand for an answer that was lost
  // (EIO, a connection aborted or timed out): a network mount may then show
  // names from a cache of its own. Otherwise it is not known.
  enum class Outcome { kRefused, kTookEffect, kUnknown };
  Outcome outcome_of_failed_rename(const char* from, const char* to, int error, std::string_view head) const;
  // Whether `name`, in the photo's directory, is the name the photo was
  // opened by, `own`: the same bytes, or, on a file system that takes names
  // in either letter case (FAT, exFAT, Windows), the same entry under other
  // ASCII letter case. A rename to it would be a rename to itself.
  bool is_named(const char* own, const char* name) const;
  // Makes the renamed photo readable by all: mode 0644 on POSIX (its owner
  // may write it, everyone may read it), the read-only attribute cleared on
  // Windows. Only the file that was read is changed, and only where it was
  // named itself: a file reached through a symbolic link keeps its mode.
  // Nothing is reported.
  void make_readable_by_all();

  const FileIdentity& identity() const { return identity_; }

  // A file that gives no byte for this long is taken to give none: a FIFO
  // whose writer writes nothing, a terminal nobody types at.
  static constexpr int kIdleLimitMs = 500;

 private:
  void close();
  // After the folder of a name could not be opened: whether it is not there.
  void note_folder_missing();
  // Opens `name` in `folder`, which it then holds.
  bool open_in(Folder& folder, const char* name);
  void take(PhotoFile& other) {
    for_rename_ = other.for_rename_;
    native_ = std::exchange(other.native_, -1);
    regular_ = other.regular_;
    size_ = other.size_;
    identity_ = other.identity_;
    volume_ = other.volume_;
    volume_known_ = other.volume_known_;
    readable_by_all_ = other.readable_by_all_;
    through_link_ = other.through_link_;
    held_ = std::exchange(other.held_, false);
    name_missing_ = other.name_missing_;
    directory_missing_ = other.directory_missing_;
    folder_ = std::exchange(other.folder_, nullptr);
  }
  // Whether `name`, which differs from `own` in ASCII letter case alone, is
  // the photo's own entry to the file system.
  bool is_own_entry(const char* own, const char* name) const;
  // Whether a file is at `name` (not followed): 1 yes, 0 no, -1 unknown.
  int anything_at(const char* name) const;
  // Whether the file at `name` is this photo: 1 yes, 0 no, -1 unknown.
  int photo_at(const char* name, std::string_view head) const;

  bool for_rename_;
  std::intptr_t native_ = -1;  // the system's own reference to the open file
  bool regular_ = false;
  long long size_ = -1;
  FileIdentity identity_;
  // The volume the file lies on, by which the system's answers are
  // remembered for the rest of the run.
  std::uint64_t volume_ = 0;
  bool volume_known_ = false;
  bool readable_by_all_ = false;  // as make_readable_by_all would leave it already
  bool through_link_ = false;     // its name is a symbolic link to it
  bool held_ = false;             // its entry is held, not open (hold_entry)
  bool name_missing_ = false;
  bool directory_missing_ = false;
  Folder* folder_ = nullptr;  // one of the holds that keep its folder open (POSIX)
};

// What is at `name`, looked at without opening it: nothing, a symbolic link
// to nothing, a directory or a regular file (through links), another kind
// of file (a FIFO, a device, a socket), or what cannot be told.
enum class FileKind { kNothing, kDanglingLink, kDirectory, kRegular, kOther, kUnknown };
FileKind kind_of(const char* name);

// The name that the symbolic link `name` holds, as the file system reads it:
// relative to the link's own directory unless it begins with '/'. Empty
// where `name` is no symbolic link (and on Windows, whose links photonym
// reads only through).
std::string link_target(const char* name);

// True when an open failed because the process, or the system, may open no
// more files (errno EMFILE or ENFILE).
bool out_of_files(int error);

// True when a call failed because the file system is gone: its daemon or
// server can no longer be reached (errno ENOTCONN, ECONNABORTED).
bool file_system_gone(int error);

// How many more files the process may hold open at once, counted up to
// `wanted`, with room made for them in its table of open files. A table that
// grows while threads run makes them all wait for the system to retire the
// old one: the read-ahead's ring, which starts the process's other threads,
// calls it before it starts them.
int room_for_files(int wanted);

#endif
