// What others do to the folder while a run goes on: a symbolic link swapped
// between two directories cannot take a photo into the other one, in
// photonym or in photonym-undo; and the record of a run killed by a signal
// claims no rename that did not happen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/open_counter.h"
#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::kPhoto;
using photonymtest::Launch;
using photonymtest::Outcome;
using photonymtest::Sandbox;

// Two directories, A and B, and two links to them, d and e, which a thread
// swaps as fast as it can (renameat2 with RENAME_EXCHANGE) while it lives.
class SwappedLinks {
 public:
  explicit SwappedLinks(const Sandbox& box) : dir_(box.dir()) {
    fs::create_directory(dir_ / "A");
    fs::create_directory(dir_ / "B");
    fs::create_directory_symlink("A", dir_ / "d");
    fs::create_directory_symlink("B", dir_ / "e");
    swapper_ = std::thread([this] {
      std::string d = (dir_ / "d").string(), e = (dir_ / "e").string();
      while (!done_) {
        if (renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, e.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
      }
    });
  }
  ~SwappedLinks() {
    done_ = true;
    swapper_.join();
  }
  long swaps() const { return swaps_; }

 private:
  fs::path dir_;
  std::atomic<bool> done_{false};
  std::atomic<long> swaps_{0};
  std::thread swapper_;
};

// The names in a directory of the sandbox.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

constexpr int kTries = 300;

// A run through d/ while d and e swap: photonym renames d/IMG_0042.JPG, and
// photonym-undo takes back a line whose names are in d/. Either leaves the
// photo in A, whichever directory d names at each call.
struct SwapCase {
  const char* name;
  const char* photo;  // where the photo is put before each try
  bool undo;          // photonym-undo on a record of one line, else photonym
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class SwappedLink : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwappedLink, TakesNoPhotoIntoTheOtherDirectory) {
  const SwapCase& c = GetParam();
  Sandbox box;
  SwappedLinks links(box);
  const fs::path a = box.dir() / "A", b = box.dir() / "B";
  if (c.undo) std::ofstream(box.root() / "record.log") << "d/IMG_0042.JPG-> d/2013-05-12_1422-042.jpg\n";
  for (int k = 0; k < kTries; ++k) {
    box.write(c.photo, kPhoto);
    Outcome r = c.undo ? box.undo({"../record.log"}) : box.run({"d/IMG_0042.JPG"});
    if (!c.undo) {
      ASSERT_EQ(r.status, 0);
    }
    ASSERT_TRUE(namesIn(b).empty()) << "try " << k << ": " << r.out;
    for (const std::string& name : namesIn(a)) fs::remove(a / name);
  }
  EXPECT_GT(links.swaps(), kTries) << "the links were swapped all the while";
}

INSTANTIATE_TEST_SUITE_P(Races, SwappedLink,
                         ::testing::Values(SwapCase{"Photonym", "A/IMG_0042.JPG", false},
                                           SwapCase{"PhotonymUndo", "A/2013-05-12_1422-042.jpg", true}),
                         exiftest::CaseName());

// The new name of a.jpg is taken; then the run waits on a FIFO whose writer
// writes nothing, and is killed there: the record in the log of both streams
// still tells that a.jpg was not renamed.
class Killed : public ::testing::TestWithParam<int> {};

TEST_P(Killed, WhileItWaitsItsRecordClaimsNoRenameThatDidNotHappen) {
  Sandbox box;
  box.write("a.jpg", kPhoto);
  box.write("2013-05-12_1422-001.jpg", "taken");
  box.write("b.jpg", kPhoto);
  fs::path fifo = box.dir() / "slow.jpg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // a writer that writes nothing
  ASSERT_GE(writer, 0);
  photonymtest::OpenCounter opens;
  opens.watch(fifo);
  Launch how;
  how.out = box.root() / "record.log";
  how.errToOut = true;
  pid_t run = photonymtest::spawnPhotonym(box.dir(), {"a.jpg", "slow.jpg", "b.jpg"}, how);
  // The run's open of the FIFO, which it then reads for half a second.
  int seen = 0;
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       seen < 1 && std::chrono::steady_clock::now() < deadline;) {
    seen += opens.opens()["slow.jpg"];
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(kill(run, GetParam()), 0);
  int status = photonymtest::waitFor(run);
  close(writer);
  ASSERT_EQ(seen, 1) << "the run opened the FIFO";
  EXPECT_EQ(status, 128 + GetParam());
  EXPECT_EQ(photonymtest::readAll(how.out),
            "a.jpg-> 2013-05-12_1422-001.jpg\nERROR: file 2013-05-12_1422-001.jpg already exists\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, Killed, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

}  // namespace
