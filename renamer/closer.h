// Closes handled photos away from the thread that handles them: on a FUSE
// mount a close waits for the daemon, which costs the handling more than it
// costs a thread that does nothing else.
#ifndef PHOTONYM_CLOSER_H
#define PHOTONYM_CLOSER_H

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "file_system.h"

class Closer {
 public:
  Closer() = default;
  // Closes every photo still handed over, side by side, and ends the threads.
  ~Closer();
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;

  // Hands over a photo to be closed. A thread is woken for a batch of them:
  // to wake one for every photo would cost the handling more than a close.
  // Where no thread can be started, or kMostPending wait already, the photo
  // is closed at once, so that the photos waiting to be closed never hold
  // more than kMostPending descriptors.
  void close_later(PhotoFile&& file);
  // Closes, before it returns, every photo handed over and not yet taken up
  // by a thread: for a run that needs their descriptors at once.
  void close_now();

  static constexpr std::size_t kBatch = 16;
  static constexpr std::size_t kThreads = 2;
  static constexpr std::size_t kMostPending = 64;

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<PhotoFile> pending_;
  std::vector<std::thread> threads_;
  int idle_ = 0;
  bool stopping_ = false;
  bool no_threads_ = false;
};

#endif
