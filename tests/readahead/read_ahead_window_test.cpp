// The read-ahead's window, fed with the times that reads take.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "read_ahead_window.h"

namespace {

using std::chrono::microseconds;
constexpr microseconds kFastRead(5), kSlowRead(5000);

// The steps of a run, each fed after those before it: the window of a run
// whose storage turns slow, then fast again.
void warmCache(ReadAheadWindow& window) {
  for (int k = 0; k < 100; ++k) window.read_at_its_turn(kFastRead);
}
void oneSlowRead(ReadAheadWindow& window) {
  warmCache(window);
  window.read_at_its_turn(kSlowRead);
  window.read_at_its_turn(kFastRead);
}
void slowReadsInARow(ReadAheadWindow& window) {
  oneSlowRead(window);
  for (int k = 0; k < ReadAheadWindow::kSlowInARow; ++k) window.read_at_its_turn(kSlowRead);
}
void theHandlingWaits(ReadAheadWindow& window) {
  slowReadsInARow(window);
  for (int k = 0; k < 10; ++k) window.read_ahead(kSlowRead, 8, true);
}
void theHandlingWaitsNoLonger(ReadAheadWindow& window) {
  theHandlingWaits(window);
  window.read_ahead(kSlowRead, 8, false);
}
// Fast reads ahead, until none is read ahead (or a thousand were).
int fastReadsAhead(ReadAheadWindow& window) {
  int reads = 0;
  for (; reads < 1000 && window.size() > 0; ++reads) window.read_ahead(kFastRead, 8, false);
  return reads;
}
void readsTurnFast(ReadAheadWindow& window) {
  theHandlingWaitsNoLonger(window);
  fastReadsAhead(window);
}
void slowReadsAlone(ReadAheadWindow& window) {
  for (int k = 0; k < ReadAheadWindow::kSlowInARow; ++k) window.read_at_its_turn(kSlowRead);
}
void oneFastReadAhead(ReadAheadWindow& window) { window.read_ahead(kFastRead, 8, false); }

struct WindowCase {
  const char* name;
  int most, fixed;
  void (*feed)(ReadAheadWindow& window);
  int size;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class Window : public ::testing::TestWithParam<WindowCase> {};

// Nothing is read ahead while photos read at their turn come fast; slow
// reads in a row start the read-ahead, which grows while the handling waits
// and ends when reads turn fast again.
TEST_P(Window, FollowsTheStorage) {
  const WindowCase& c = GetParam();
  ReadAheadWindow window(c.most, c.fixed);
  c.feed(window);
  EXPECT_EQ(window.size(), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Window,
    ::testing::Values(WindowCase{"AWarmCachePaysNothing", 64, 0, warmCache, 0},
                      WindowCase{"OneSlowReadAloneStartsNothing", 64, 0, oneSlowRead, 0},
                      WindowCase{"SlowReadsInARowStartIt", 64, 0, slowReadsInARow, ReadAheadWindow::kFirst},
                      WindowCase{"GrownWhileTheHandlingWaitsUpToTheLimit", 64, 0, theHandlingWaits, 64},
                      WindowCase{"KeptWhereTheHandlingWaitsNoLonger", 64, 0, theHandlingWaitsNoLonger, 64},
                      WindowCase{"FastReadsEndIt", 64, 0, readsTurnFast, 0},
                      WindowCase{"ALimitOfNoneNeverReadsAhead", 0, 0, slowReadsAlone, 0},
                      WindowCase{"AFixedWindowKeepsItsSize", 64, 8, oneFastReadAhead, 8}),
    [](const auto& p) { return std::string(p.param.name); });

// Fast reads end the read-ahead within a few dozen photos.
TEST(ReadAheadWindow, FastReadsEndItSoon) {
  ReadAheadWindow window(64);
  theHandlingWaitsNoLonger(window);
  EXPECT_LT(fastReadsAhead(window), 64);
}

// Storage that serves one read at a time (a FUSE daemon working in one
// thread) takes as many times longer for a read ahead as there are in flight:
// reading ahead gains nothing there, and is given up for the run.
TEST(ReadAheadWindow, EndsWhereTheStorageServesOneReadAtATime) {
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
