#include "closer.h"

#include <system_error>
#include <utility>

Closer::~Closer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  pending_.clear();
}

void Closer::close_later(PhotoFile&& file) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (no_threads_ || pending_.size() >= kMostPending) {
    lock.unlock();
    PhotoFile closed = std::move(file);
    return;
  }
  pending_.push_back(std::move(file));
  if (pending_.size() < kBatch) return;
  if (idle_ == 0 && threads_.size() < kThreads) {
    try {
      threads_.emplace_back(&Closer::work, this);
    } catch (const std::system_error&) {
      // No threads here (a seccomp policy, a limit): close on this thread.
      no_threads_ = threads_.empty();
      if (no_threads_) {
        std::vector<PhotoFile> batch = std::exchange(pending_, {});
        lock.unlock();
        return;
      }
    }
  }
  wake_.notify_one();
}

void Closer::close_now() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::vector<PhotoFile> batch = std::exchange(pending_, {});
  lock.unlock();
}

void Closer::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || pending_.size() >= kBatch; });
    --idle_;
    // One at a time, so that at the end of the run the threads close the
    // last photos side by side.
    while (!pending_.empty()) {
      PhotoFile handled = std::move(pending_.back());
      pending_.pop_back();
      lock.unlock();
      handled = PhotoFile();
      lock.lock();
    }
    if (stopping_) return;
  }
}
