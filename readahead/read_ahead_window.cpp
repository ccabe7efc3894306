#include "read_ahead_window.h"

#include <algorithm>

ReadAheadWindow::ReadAheadWindow(int most, int fixed) : most_(std::max(most, 0)), fixed_(fixed > 0) {
  if (fixed_) size_ = std::min(fixed, most_);
}

void ReadAheadWindow::limit(int most) {
  most_ = std::clamp(most, 0, most_);
  size_ = std::min(size_, most_);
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
