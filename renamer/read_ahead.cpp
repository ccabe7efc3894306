#include "read_ahead.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

#include "photonym.h"

namespace {

using Clock = std::chrono::steady_clock;

// The ring of photos read ahead: at most this many are read ahead of the one
// at its turn, and each keeps a descriptor open until a helper closes it. It
// is longer than the number read at once, so that one slow read holds up the
// helpers less.
constexpr std::size_t kRing = 512;
// At most this many are read at once, one by each helper.
constexpr std::size_t kHelpers = 64;
// Handled photos are closed by a helper woken for this many at a time: to
// wake one for every photo would cost the handling more than a close.
constexpr std::size_t kCloseBatch = 16;

// A file whose identity could not be told may be any file.
bool may_be_the_same_file(const FileId& a, const FileId& b) {
  return !a.known || !b.known || (a.device == b.device && a.inode == b.inode);
}

// Only a regular file is opened ahead: a FIFO or a device is opened by the
// handling, at its turn. A file put in its place between the test and the
// open is closed unread.
PhotoFile open_regular_file(const char* path) {
  PhotoFile file(true);
  if (!is_regular_file(path) || !file.open(path) || !file.regular()) return PhotoFile(true);
  return file;
}

}  // namespace

ReadAheadWindow::ReadAheadWindow(int most, int fixed)
    : most_(std::clamp(most, 0, static_cast<int>(kRing))), fixed_(fixed > 0) {
  if (fixed_) size_ = std::min(fixed, most_);
}

// A few slow reads in a row start the read-ahead (one alone may be a
// process that was not scheduled); an average of the last few ends it.
void ReadAheadWindow::read_at_its_turn(Duration took) {
  average_ += (took - average_) / 8;
  at_its_turn_ = at_its_turn_.count() == 0 ? took : at_its_turn_ + (took - at_its_turn_) / 8;
  slow_in_a_row_ = took >= kSlow ? slow_in_a_row_ + 1 : 0;
  if (!fixed_ && !one_at_a_time_ && size_ == 0 && slow_in_a_row_ >= kSlowInARow) size_ = std::min(kFirst, most_);
}

void ReadAheadWindow::read_ahead(Duration took, int in_flight, bool waited) {
  average_ += (took - average_) / 8;
  if (fixed_) return;
  // Storage that serves n reads at once takes about as long for each of
  // in_flight <= n as for one at its turn; storage that serves one takes
  // in_flight times as long.
  if (in_flight >= kFewInFlight && at_its_turn_.count() > 0 && took.count() > 0) {
    double gain = in_flight * static_cast<double>(at_its_turn_.count()) / static_cast<double>(took.count());
    gain_ = weighed_ == 0 ? gain : gain_ + (gain - gain_) / 8;
    if (++weighed_ >= kJudgedAfter && gain_ < kLeastGain) {
      one_at_a_time_ = true;
      size_ = 0;
      return;
    }
  }
  if (average_ < kFast) {
    size_ = 0;
  } else if (waited) {
    // Waiting means the storage answers more at once than are asked of it.
    size_ = std::min(4 * std::max(size_, 1), most_);
  }
}

struct ReadAhead::Slot {
  Slot() {}  // the block stays untouched until a photo is read into it
  bool done = true;
  bool ready = false;              // opened, a regular file, its first block read
  std::uint64_t renames_seen = 0;  // renames of the run before it was opened
  ReadAheadWindow::Duration took{0};
  int in_flight = 0;  // photos read ahead at once when its reading began
  PhotoFile file{true};
  std::size_t loaded = 0;
  std::array<char, kFirstBlock> block;
};

ReadAhead::ReadAhead(std::vector<char*> photos, ReadAheadWindow window) : photos_(std::move(photos)), window_(window) {
  std::lock_guard<std::mutex> lock(mutex_);
  read_ahead_after(0);
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

// The last component of the name, with ASCII letters folded: the same file
// may be named in another letter case on FAT, exFAT and NTFS, or through
// another directory path. A name with '~' (a FAT short name) or a byte of
// 0x80 and above (folded by other rules) may name anything.
ReadAhead::NameKey ReadAhead::key_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  NameKey key;
  key.hash = 14695981039346656037ull;  // FNV-1a
  for (const char* p = slash ? slash + 1 : path; *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c >= 0x80 || c == '~') key.aliasable = true;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    key.hash = (key.hash ^ c) * 1099511628211ull;
  }
  return key;
}

// Whether a rename of this run, made after the photo was opened ahead, may
// have taken, freed or moved what its name stands for: then its early read
// is not what a read at its turn would find. Only names and the file's own
// identity are compared, so that the common path costs no system call; a
// false alarm costs one more open.
bool ReadAhead::touched_since_read(const Slot& slot, std::size_t k) const {
  std::uint64_t renames = renames_.load(std::memory_order_relaxed);
  if (renames == slot.renames_seen) return false;
  if (recent_.empty() || recent_.front().number > slot.renames_seen) return true;
  NameKey name = key_of(photos_[k]);
  auto overlaps = [&name](const NameKey& other) {
    return name.aliasable || other.aliasable || name.hash == other.hash;
  };
  for (const Rename& r : recent_) {
    if (r.number < slot.renames_seen) continue;
    if (overlaps(r.from) || overlaps(r.to) || may_be_the_same_file(r.id, slot.file.id())) return true;
  }
  return false;
}

bool ReadAhead::take(std::size_t k, PhotoFile& photo, char* into, std::size_t& loaded) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A photo that no helper has begun to read yet is read at its turn, and
  // no helper takes it up after that. A window fixed for tests waits for
  // the helpers instead, so that every photo in it is read ahead.
  if (k >= next_ && (!window_.fixed() || k >= until_ || helpers_.empty())) {
    next_ = std::max(next_, k + 1);
    stop_renaming();
    return false;
  }
  Slot& slot = slots_[k % kRing];
  bool waited = k >= next_ || !slot.done;
  if (waited) {
    stop_renaming();
    waiting_ = true;
    // A run that renames waits for the whole window: the renames of all
    // those photos then follow one another with no read under way.
    done_.wait(lock, [&] { return next_ > k && slot.done && (!run_renames_ || in_flight_ == 0); });
    waiting_ = false;
  }
  window_.read_ahead(slot.took, slot.in_flight, waited);
  if (!slot.ready || touched_since_read(slot, k)) return false;
  photo = std::move(slot.file);
  std::memcpy(into, slot.block.data(), slot.loaded);
  loaded = slot.loaded;
  return true;
}

void ReadAhead::handled(std::size_t k, PhotoFile&& photo, ReadAheadWindow::Duration read_at_its_turn) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_at_its_turn.count() > 0) window_.read_at_its_turn(read_at_its_turn);
  // A helper closes it, on a FUSE mount where a close waits for the daemon;
  // one is woken for a batch of them, or takes them up with its next photo.
  if (!helpers_.empty() && photo.is_open()) {
    to_close_.push_back(std::move(photo));
    if (idle_ > 0 && to_close_.size() == kCloseBatch) work_.notify_one();
  }
  read_ahead_after(k + 1);
}

// Photos up to the window's size after the first `handled` may be read ahead.
void ReadAhead::read_ahead_after(std::size_t handled) {
  std::size_t until = std::min(photos_.size(), handled + static_cast<std::size_t>(window_.size()));
  if (until <= std::max(next_, until_)) return;
  if (slots_.empty()) slots_.resize(kRing);  // a run that never reads ahead never makes them
  start_helpers();
  if (helpers_.empty()) return;
  std::size_t added = until - std::max(next_, until_);
  until_ = until;
  if (added == 1) {
    work_.notify_one();
  } else {
    work_.notify_all();
  }
}

void ReadAhead::before_rename() {
  if (helpers_.empty()) return;  // helpers are started by this thread alone
  std::unique_lock<std::mutex> lock(mutex_);
  renaming_ = true;
  run_renames_ = true;
  looked_up_.wait(lock, [this] { return looking_up_ == 0; });
}

// The handling is about to wait, or to open a photo itself: lookups may go on.
void ReadAhead::stop_renaming() {
  if (!renaming_) return;
  renaming_ = false;
  if (next_ < until_) work_.notify_all();
}

void ReadAhead::renamed(const char* from, const char* to, const FileId& id) {
  std::uint64_t number = renames_.load(std::memory_order_relaxed);
  recent_.push_back({number, key_of(from), key_of(to), id});
  if (recent_.size() > 2 * kRing) recent_.pop_front();
  // After the rename: a helper that sees the new count opens its photo after
  // the rename was made.
  renames_.store(number + 1, std::memory_order_release);
}

void ReadAhead::start_helpers() {
  if (helpers_.empty() && !no_threads_) {
    // Each photo read ahead and not yet handled holds a descriptor, and so
    // does one waiting to be closed; and the run's own.
    make_room_for_descriptors(window_.most() + static_cast<int>(kHelpers) + 32);
  }
  while (!no_threads_ && helpers_.size() < std::min(kHelpers, static_cast<std::size_t>(window_.size()))) {
    try {
      helpers_.emplace_back(&ReadAhead::help, this);
    } catch (const std::system_error&) {
      // No threads here (a seccomp policy, a limit): read at each turn.
      no_threads_ = true;
    }
  }
}

void ReadAhead::help() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    work_.wait(lock, [this] { return stopping_ || (next_ < until_ && !renaming_) || to_close_.size() >= kCloseBatch; });
    --idle_;
    // Closing first: the photos handled are closed side by side, also at the
    // end of the run, where the process would close them one by one.
    while (!to_close_.empty()) {
      PhotoFile handled = std::move(to_close_.back());
      to_close_.pop_back();
      lock.unlock();
      handled = PhotoFile();
      lock.lock();
    }
    if (stopping_) return;
    if (next_ >= until_ || renaming_) continue;
    std::size_t k = next_++;
    Slot& slot = slots_[k % kRing];
    PhotoFile earlier = std::move(slot.file);  // read ahead, and then not taken
    slot.done = false;
    slot.renames_seen = renames_.load(std::memory_order_acquire);
    slot.in_flight = ++in_flight_;
    ++looking_up_;
    lock.unlock();
    earlier = PhotoFile();
    auto start = Clock::now();
    PhotoFile file = open_regular_file(photos_[k]);
    lock.lock();
    if (--looking_up_ == 0 && renaming_) looked_up_.notify_one();
    lock.unlock();
    slot.loaded = file.is_open() ? first_block_size(file) : 0;
    slot.ready = file.is_open() && file.read(slot.block.data(), slot.loaded) == slot.loaded;
    slot.file = std::move(file);
    slot.took = Clock::now() - start;
    lock.lock();
    --in_flight_;
    slot.done = true;
    if (waiting_ && (!run_renames_ || in_flight_ == 0)) done_.notify_one();
  }
}
