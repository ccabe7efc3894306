// The read-ahead's window, fed with the times that reads take.
#include <gtest/gtest.h>

#include <chrono>

#include "read_ahead_window.h"

namespace {

// The window: nothing is read ahead while photos read at their turn come
// fast; a slow one starts the read-ahead, which grows while the handling
// waits and ends when reads turn fast again.
TEST(ReadAheadWindow, FollowsTheStorage) {
  using std::chrono::microseconds;
  ReadAheadWindow window(64);
  for (int k = 0; k < 100; ++k) window.read_at_its_turn(microseconds(5));
  EXPECT_EQ(window.size(), 0) << "a warm cache pays nothing";
  window.read_at_its_turn(microseconds(5000));
  window.read_at_its_turn(microseconds(5));
  EXPECT_EQ(window.size(), 0) << "one slow read alone starts nothing";
  for (int k = 0; k < ReadAheadWindow::kSlowInARow; ++k) window.read_at_its_turn(microseconds(5000));
  EXPECT_EQ(window.size(), ReadAheadWindow::kFirst);
  for (int k = 0; k < 10; ++k) window.read_ahead(microseconds(5000), 8, true);
  EXPECT_EQ(window.size(), 64) << "grown while the handling waits, up to the limit";
  window.read_ahead(microseconds(5000), 8, false);
  EXPECT_EQ(window.size(), 64);
  int fastReads = 0;
  for (; fastReads < 1000 && window.size() > 0; ++fastReads) window.read_ahead(microseconds(5), 8, false);
  EXPECT_EQ(window.size(), 0) << "fast reads end it";
  EXPECT_LT(fastReads, 64) << "within a few dozen photos";

  ReadAheadWindow none(0);
  for (int k = 0; k < ReadAheadWindow::kSlowInARow; ++k) none.read_at_its_turn(microseconds(5000));
  EXPECT_EQ(none.size(), 0) << "a limit of 0 never reads ahead";
  ReadAheadWindow fixed(64, 8);
  fixed.read_ahead(microseconds(5), 8, false);
  EXPECT_EQ(fixed.size(), 8);
}

// Storage that serves one read at a time (a FUSE daemon working in one
// thread) takes as many times longer for a read ahead as there are in flight:
// reading ahead gains nothing there, and is given up for the run.
TEST(ReadAheadWindow, EndsWhereTheStorageServesOneReadAtATime) {
  using std::chrono::microseconds;
  ReadAheadWindow window(64);
  for (int k = 0; k < ReadAheadWindow::kSlowInARow; ++k) window.read_at_its_turn(microseconds(1000));
  ASSERT_GT(window.size(), 0);
  int reads = 0;
  for (; reads < 1000 && window.size() > 0; ++reads) window.read_ahead(microseconds(1000) * 32, 32, true);
  EXPECT_EQ(window.size(), 0);
  EXPECT_LE(reads, ReadAheadWindow::kJudgedAfter);
  for (int k = 0; k < 10; ++k) window.read_at_its_turn(microseconds(5000));
  EXPECT_EQ(window.size(), 0) << "not started again";

  // Where four reads are served at once, it goes on.
  ReadAheadWindow parallel(64);
  for (int k = 0; k < ReadAheadWindow::kSlowInARow; ++k) parallel.read_at_its_turn(microseconds(1000));
  for (int k = 0; k < 100; ++k) parallel.read_ahead(microseconds(1000) * 8, 32, true);
  EXPECT_EQ(parallel.size(), 64);
}

}  // namespace
