// The photos handled and waiting to be closed by a helper thread of the
// read-ahead: on a FUSE mount a close waits for the daemon, which costs the
// handling more than it costs a helper, and the helpers close side by side.
// A helper is woken for a batch of them: to wake one for every photo would
// cost the handling more than a close. Not thread-safe: the read-ahead keeps
// it under its lock.
#ifndef PHOTONYM_READAHEAD_CLOSER_H
#define PHOTONYM_READAHEAD_CLOSER_H

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/photo_file.h"

class Closer {
 public:
  // Takes a photo to be closed; true when a batch is waiting, for which a
  // helper is to be woken. A photo handed over beyond kMostPending is
  // given back in `overflow`, for the caller to close at once, so that the
  // photos waiting never hold more than kMostPending descriptors.
  bool add(PhotoFile&& file, std::optional<PhotoFile>& overflow);
  // Whether a batch waits.
  bool has_batch() const { return pending_.size() >= kBatch; }
  // One photo to close, if any waits.
  std::optional<PhotoFile> take();
  // Every photo waiting, for the caller to close.
  std::vector<PhotoFile> take_all();

  static constexpr std::size_t kBatch = 16;
  static constexpr std::size_t kMostPending = 64;

 private:
  std::vector<PhotoFile> pending_;
};

#endif
