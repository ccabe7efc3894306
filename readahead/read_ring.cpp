#include "read_ring.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "readahead/read_policy.h"

namespace {

using Clock = std::chrono::steady_clock;

// Opens `path` by `opener` in a helper, whose thread has no handler of its
// own: what the opener throws (memory that ran out) is kept in `failure`.
PhotoFile open_keeping_failure(ReadRing::Opener opener, const char* path, bool for_rename, bool& out_of_descriptors,
                               std::exception_ptr& failure) {
  try {
    return opener(path, for_rename, out_of_descriptors);
  } catch (...) {
    failure = std::current_exception();
    return PhotoFile();
  }
}

}  // namespace

PhotoFile ReadRing::open_regular_file(const char* path, bool for_rename, bool& out_of_descriptors) {
  PhotoFile file(for_rename);
  out_of_descriptors = !file.open_regular(path) && out_of_files(errno);
  return file;
}

ReadRing::ReadRing(const std::vector<const char*>& names, bool for_rename, int reserved, Opener opener)
    : names_(names),
      for_rename_(for_rename),
      opener_(opener),
      room_(std::max(room_for_files(static_cast<int>(kSize) + reserved) - reserved, 0)),
      slots_(kSize) {}

ReadRing::~ReadRing() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void ReadRing::allow_until(std::size_t until, int helpers) {
  std::lock_guard<std::mutex> lock(mutex_);
  until = std::min(until, names_.size());
  if (stopped_ || until <= std::max(next_, until_)) return;
  start_helpers(std::min(kHelpers, static_cast<std::size_t>(std::max(helpers, 0))));
  if (helpers_.empty()) return;
  std::size_t added = until - std::max(next_, until_);
  until_ = until;
  if (added == 1) {
    work_.notify_one();
  } else {
    work_.notify_all();
  }
}

void ReadRing::start_helpers(std::size_t wanted) {
  while (!no_threads_ && helpers_.size() < wanted) {
    try {
      helpers_.emplace_back(&ReadRing::help, this);
    } catch (const std::system_error&) {
      // No threads here (a seccomp policy, a limit): read at each turn.
      no_threads_ = true;
    }
  }
}

ReadRing::Taken ReadRing::take(std::size_t k, bool wait_for_helpers, PhotoFile& file, char* into, std::size_t& loaded) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
  Taken taken;
  if (k >= next_ && (!wait_for_helpers || k >= until_ || helpers_.empty())) {
    next_ = std::max(next_, k + 1);
    stop_renaming();
    return taken;
  }
  Slot& slot = slots_[k % kSize];
  taken.waited = k >= next_ || !slot.done;
  if (taken.waited) {
    stop_renaming();
    waiting_ = true;
    // A run that renames waits for the whole window: the renames of all
    // those photos then follow one another with no read under way.
    owner_.wait(lock, [&] {
      return failure_ || (next_ > k && slot.done && (!run_renames_ || in_flight_ == 0)) || (k >= next_ && k >= until_);
    });
    waiting_ = false;
    if (failure_) std::rethrow_exception(failure_);
    if (k >= next_) {  // reading ahead ended before it came to this photo
      next_ = k + 1;
      return taken;
    }
  }
  taken.begun = true;
  taken.read_ahead = slot.ready;
  taken.took = slot.took;
  taken.in_flight = slot.in_flight;
  taken.renames_seen = slot.renames_seen;
  if (slot.file.is_open()) file = std::move(slot.file);
  if (slot.ready) {
    std::memcpy(into, slot.block.data(), slot.loaded);
    loaded = slot.loaded;
  }
  slot.ready = false;
  return taken;
}

void ReadRing::close_later(PhotoFile&& file) {
  std::optional<PhotoFile> now;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (helpers_.empty()) {
      now.emplace(std::move(file));
    } else if (closer_.add(std::move(file), now) && idle_ > 0) {
      work_.notify_one();
    }
  }
  // Closed here, outside the lock: where no helper runs, or too many wait.
  now.reset();
}

void ReadRing::before_rename() {
  if (helpers_.empty()) return;  // helpers are started by this thread alone
  std::unique_lock<std::mutex> lock(mutex_);
  renaming_ = true;
  run_renames_ = true;
  owner_.wait(lock, [this] { return looking_up_ == 0; });
}

// The handling is about to wait, or to open a photo itself: lookups may go on.
void ReadRing::stop_renaming() {
  if (!renaming_) return;
  renaming_ = false;
  if (next_ < until_) work_.notify_all();
}

void ReadRing::renames_made(std::uint64_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  renames_ = count;
}

// Called with the lock held.
void ReadRing::stop_reading_ahead() {
  stopped_ = true;
  until_ = next_;
  owner_.notify_one();
}

void ReadRing::give_back_files() {
  std::vector<PhotoFile> held;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    stop_reading_ahead();
    owner_.wait(lock, [this] { return in_flight_ == 0; });
    for (Slot& slot : slots_) {
      if (slot.file.is_open()) held.push_back(std::move(slot.file));
      slot.ready = false;
    }
    for (PhotoFile& waiting : closer_.take_all()) held.push_back(std::move(waiting));
  }
}

// Called with the lock held: one photo at a time, so that the helpers close
// a batch side by side where more are woken, as at the end of the run.
void ReadRing::close_what_waits(std::unique_lock<std::mutex>& lock) {
  while (std::optional<PhotoFile> handled = closer_.take()) {
    lock.unlock();
    handled.reset();
    lock.lock();
  }
}

void ReadRing::help() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    work_.wait(lock, [this] { return stopping_ || may_claim() || closer_.has_batch(); });
    --idle_;
    // Closing first: the photos handled are closed side by side, also at the
    // end of the run, where the process would close them one by one.
    close_what_waits(lock);
    if (stopping_) return;
    if (!may_claim()) continue;
    std::size_t k = next_++;
    Slot& slot = slots_[k % kSize];
    slot.done = false;
    slot.renames_seen = renames_;
    slot.in_flight = ++in_flight_;
    ++looking_up_;
    lock.unlock();
    auto start = Clock::now();
    bool out_of_descriptors = false;
    std::exception_ptr failure;
    PhotoFile file = open_keeping_failure(opener_, names_[k], for_rename_, out_of_descriptors, failure);
    lock.lock();
    if (--looking_up_ == 0 && renaming_) owner_.notify_one();
    // The photo at its turn must always find a descriptor.
    if (out_of_descriptors) stop_reading_ahead();
    if (failure && !failure_) {
      failure_ = failure;
      stop_reading_ahead();
    }
    lock.unlock();
    slot.loaded = file.is_open() ? first_block_size(file.regular(), file.size()) : 0;
    slot.ready = file.is_open() && file.read(slot.block.data(), slot.loaded) == slot.loaded;
    slot.file = std::move(file);
    slot.took = Clock::now() - start;
    lock.lock();
    --in_flight_;
    slot.done = true;
    // The handling waits for this photo, for the whole window, or for the
    // reads under way to end.
    if ((waiting_ && !run_renames_) || in_flight_ == 0) owner_.notify_one();
  }
}
