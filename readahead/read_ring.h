// The ring of photos read ahead: while the handling works on one photo,
// helper threads open the next ones and read their first block, so that
// storage which can serve many requests at once (a cold disk, a network
// share, a FUSE mount) is kept busy. The helpers only fetch; what the photos
// are, and when each is handled, stays with the one thread that handles them,
// which takes them from the ring in order.
//
// A run that renames reads and renames in turns: a lookup that reads the disk
// holds the directory's lock meanwhile, and a rename needs that lock alone; a
// rename that reads the disk waits behind the reads queued there. So the
// helpers read the whole window while the handling waits, then begin no
// lookup while it renames those photos, one after another, until it has to
// wait again.
#ifndef PHOTONYM_READAHEAD_READ_RING_H
#define PHOTONYM_READAHEAD_READ_RING_H

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "closer.h"
#include "platform/photo_file.h"
#include "readahead/read_policy.h"

class ReadRing {
 public:
  using Duration = std::chrono::nanoseconds;

  // How a helper opens a photo, to be renamed or for reading alone;
  // `out_of_descriptors` tells an open that failed for want of descriptors.
  using Opener = PhotoFile (*)(const char* path, bool for_rename, bool& out_of_descriptors);
  // Only a regular file is opened ahead: a FIFO or a device is opened by the
  // handling, at its turn.
  static PhotoFile open_regular_file(const char* path, bool for_rename, bool& out_of_descriptors);

  // `names`: the photos that may be read ahead, in the order of their turns;
  // they must outlive the ring. `for_rename`: they are opened to be renamed
  // (PhotoFile's own), not for reading alone. `opener` opens each (tests
  // give their own). The ring starts every thread that reads ahead: before
  // it can start one, it makes room in the process's table of open files
  // for the photos it may hold and `reserved` descriptors beside them
  // (room_for_files).
  ReadRing(const std::vector<const char*>& names, bool for_rename, int reserved = 0, Opener opener = open_regular_file);
  // Ends the helpers; photos read ahead and never taken are closed.
  ~ReadRing();

  // How many photos the process may hold open beside the `reserved`
  // descriptors, as the ring found when it was made: at most kSize, and
  // no fewer than none.
  int room() const { return room_; }
  ReadRing(const ReadRing&) = delete;
  ReadRing& operator=(const ReadRing&) = delete;

  // Photos before `until` may be read ahead, by up to `helpers` threads
  // (at most kHelpers). Where no thread can be started, none is read ahead.
  void allow_until(std::size_t until, int helpers);

  // What became of photo k, taken at its turn.
  struct Taken {
    bool begun = false;              // a helper began to read it
    bool read_ahead = false;         // opened, a regular file, and its first block read
    bool waited = false;             // the handling had to wait for it
    Duration took{0};                // to open and read it
    int in_flight = 0;               // photos read ahead at once when its reading began
    std::uint64_t renames_seen = 0;  // renames made before it was opened
  };
  // Takes photo k at its turn. Where it was read ahead, `file` is open and its
  // first `loaded` bytes are copied to `into`; a file that a helper opened and
  // could not read is handed over in `file` as well, to be closed. A photo
  // that no helper has begun to read is read at its turn, and no helper takes
  // it up after that, unless `wait_for_helpers` (a window fixed for tests,
  // where every photo in it is read ahead). What a helper threw (memory that
  // ran out) is thrown here, in the thread that handles the photos, so that
  // it ends the run as it would have there.
  Taken take(std::size_t k, bool wait_for_helpers, PhotoFile& file, char* into, std::size_t& loaded);

  // A handled photo, or one read ahead and not used: a helper closes it, on
  // a FUSE mount where a close waits for the daemon. The helpers also close
  // the last ones at the end of the run, side by side.
  void close_later(PhotoFile&& file);

  // A photo is about to be renamed: no lookup begins until the handling next
  // waits for a photo or reads one itself, and those under way end first.
  void before_rename();
  // `count` renames have been made so far.
  void renames_made(std::uint64_t count);

  // Reading ahead ends for the run, and every photo read ahead and not yet
  // taken, and every photo waiting to be closed, is closed once the reads
  // under way are over: the handling needs the descriptors.
  void give_back_files();

  // At most this many photos are read ahead of the one at its turn, and at
  // most this many helpers read at once. The ring is longer than the number
  // read at once, so that one slow read holds up the helpers less.
  static constexpr std::size_t kSize = 512;
  static constexpr std::size_t kHelpers = 64;

 private:
  struct Slot {
    Slot() {}  // the block stays untouched until a photo is read into it
    bool done = true;
    bool ready = false;
    std::uint64_t renames_seen = 0;
    Duration took{0};
    int in_flight = 0;
    PhotoFile file{true};
    std::size_t loaded = 0;
    std::array<char, kFirstBlock> block;
  };

  void start_helpers(std::size_t wanted);
  void help();
  bool may_claim() const { return next_ < until_ && !renaming_; }
  void close_what_waits(std::unique_lock<std::mutex>& lock);
  void stop_renaming();
  void stop_reading_ahead();

  const std::vector<const char*>& names_;
  const bool for_rename_;
  Opener opener_;
  int room_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable work_;   // helpers wait for a photo to read
  std::condition_variable owner_;  // the handling waits for a photo, or for lookups to end
  std::size_t next_ = 0;           // the next photo to read ahead
  std::size_t until_ = 0;          // photos before this may be read ahead
  int in_flight_ = 0;              // photos being read ahead
  bool waiting_ = false;           // the handling waits for a photo
  // The turns: helpers begin no lookup while the handling renames; a run
  // that renames waits for whole windows; lookups under way.
  bool renaming_ = false;
  bool run_renames_ = false;
  int looking_up_ = 0;
  bool stopped_ = false;  // reading ahead ended for the run
  bool stopping_ = false;
  bool no_threads_ = false;
  std::exception_ptr failure_;  // the first a helper threw
  std::uint64_t renames_ = 0;
  Closer closer_;
  int idle_ = 0;  // helpers waiting for work
  std::vector<std::thread> helpers_;
};

#endif
