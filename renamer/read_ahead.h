// Reading ahead: while one photo is handled, helper threads open the next
// ones and read their first block, so that storage which can serve many
// requests at once (a cold disk, a network share, a FUSE mount) is kept busy.
// Everything else (the parse, the date, the new name, the record and the
// rename) stays with the one thread that handles the photos in argument
// order, and what it prints and renames is what a run that opens each photo
// only at its turn would print and rename. A run that renames reads and
// renames in turns (see before_rename).
#ifndef PHOTONYM_READ_AHEAD_H
#define PHOTONYM_READ_AHEAD_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "file_system.h"

// How many photos are read ahead: none while a photo opened at its turn is
// read quickly (a warm page cache, where handing work to a thread costs more
// than it saves), and more, up to `most`, while the handling has to wait for
// photos read ahead; none again for the rest of the run once the storage
// turns out to serve one read at a time (a FUSE daemon that does all its work
// in one thread), where reads ahead only queue up before the handling's own.
class ReadAheadWindow {
 public:
  using Duration = std::chrono::nanoseconds;

  // `most` 0: never read ahead. `fixed` > 0: always that many (for tests).
  explicit ReadAheadWindow(int most, int fixed = 0);

  int size() const { return size_; }
  bool fixed() const { return fixed_; }
  int most() const { return most_; }
  // A photo was opened and read at its turn, which took `took`.
  void read_at_its_turn(Duration took);
  // A photo read ahead took `took` to open and read while `in_flight` were
  // read at once (itself included); the handling had to wait for it when
  // `waited`.
  void read_ahead(Duration took, int in_flight, bool waited);

  // A read that a page cache answers takes a few microseconds; one that
  // waits for a disk, a network or a FUSE daemon takes far longer.
  static constexpr Duration kSlow = std::chrono::microseconds(100);
  static constexpr Duration kFast = std::chrono::microseconds(20);
  static constexpr int kSlowInARow = 2;
  static constexpr int kFirst = 32;
  // Reads ahead that judge the storage, each made while at least a few were
  // in flight, and the gain below which it counts as one read at a time.
  static constexpr int kJudgedAfter = 32;
  static constexpr int kFewInFlight = 4;
  static constexpr double kLeastGain = 1.5;

 private:
  int most_;
  bool fixed_;
  int size_ = 0;
  Duration average_{0};      // of recent reads, at their turn or ahead
  Duration at_its_turn_{0};  // of recent reads at their turn
  int slow_in_a_row_ = 0;    // reads at their turn
  // How many reads ahead the storage completes in the time of one at its
  // turn, over recent reads ahead; and how many have been weighed.
  double gain_ = 0;
  int weighed_ = 0;
  bool one_at_a_time_ = false;
};

// The photos of a run (its file arguments that passed the name test), of
// which the next few are opened and read ahead while one is handled.
class ReadAhead {
 public:
  ReadAhead(std::vector<char*> photos, ReadAheadWindow window);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Photo k (its position among the photos): true when it was read ahead,
  // with `photo` open and its first `loaded` bytes copied to `into`. False
  // when it was not, or when a rename of this run may have changed what its
  // name stands for since it was opened: it is then opened at its turn.
  bool take(std::size_t k, PhotoFile& photo, char* into, std::size_t& loaded);
  // Photo k has been handled; `read_at_its_turn` is how long opening and
  // reading it took when it was not read ahead, else zero. While helpers run,
  // one of them closes the photo.
  void handled(std::size_t k, PhotoFile&& photo, ReadAheadWindow::Duration read_at_its_turn);
  // A photo is about to be renamed. A lookup that reads the disk holds the
  // directory's lock meanwhile, and a rename needs that lock alone; and a
  // rename that reads the disk waits behind the reads queued there. So a run
  // that renames goes in turns: the helpers read the whole window while the
  // handling waits, then begin no lookup while it renames those photos, one
  // after another, until it has to wait again.
  void before_rename();
  // The photo `id` was renamed from `from` to `to`.
  void renamed(const char* from, const char* to, const FileId& id);

 private:
  struct Slot;
  struct NameKey {
    std::uint64_t hash = 0;
    bool aliasable = false;  // may name the same file as a name of another hash
  };
  struct Rename {
    std::uint64_t number;
    NameKey from, to;
    FileId id;
  };

  static NameKey key_of(const char* path);
  bool touched_since_read(const Slot& slot, std::size_t k) const;
  void read_ahead_after(std::size_t handled);
  void start_helpers();
  void help();
  void stop_renaming();

  std::vector<char*> photos_;
  ReadAheadWindow window_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable work_, done_, looked_up_;
  std::size_t next_ = 0;      // the next photo to read ahead
  int in_flight_ = 0;         // photos being read ahead
  std::size_t until_ = 0;     // photos before this may be read ahead
  bool waiting_ = false;      // the handling waits for a photo
  bool renaming_ = false;     // helpers begin no lookup meanwhile
  bool run_renames_ = false;  // the handling waits for whole windows
  int looking_up_ = 0;        // helpers opening a photo
  bool stopping_ = false;
  int idle_ = 0;             // helpers waiting for work
  bool no_threads_ = false;  // a thread could not be started
  std::vector<std::thread> helpers_;
  std::vector<PhotoFile> to_close_;  // handled photos, which a helper closes
  std::atomic<std::uint64_t> renames_{0};
  std::deque<Rename> recent_;  // the latest renames, for the handling thread alone
};

#endif
