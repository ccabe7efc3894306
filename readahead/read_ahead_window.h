// How many photos are read ahead of the one at its turn.
#ifndef PHOTONYM_READAHEAD_READ_AHEAD_WINDOW_H
#define PHOTONYM_READAHEAD_READ_AHEAD_WINDOW_H

#include <chrono>

// None while a photo opened at its turn is read quickly (a warm page cache,
// where handing work to a thread costs more than it saves), and more, up to
// `most`, while the handling has to wait for photos read ahead; none again
// for the rest of the run once the storage turns out to serve one read at a
// time (a FUSE daemon that does all its work in one thread), where reads
// ahead only queue up before the handling's own. It is fed by the thread that
// handles the photos, and by it alone.
class ReadAheadWindow {
 public:
  using Duration = std::chrono::nanoseconds;

  // `most` 0: never read ahead. `fixed` > 0: always that many, up to `most`
  // (for tests).
  explicit ReadAheadWindow(int most, int fixed = 0);

  int size() const { return size_; }
  bool fixed() const { return fixed_; }
  // Never more than `most` from now on (no fewer than none).
  void limit(int most);
  // A photo was opened and its first block read at its turn, which took `took`.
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

#endif
