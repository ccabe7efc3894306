// The ring of photos read ahead: helpers open each photo allowed and read its
// first block, which the handling takes in order; a photo no helper has begun
// is read at its turn and never ahead; only regular files are opened ahead;
// the descriptors held are given back on demand, and a helper that finds
// none ends reading ahead without holding up the handling.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "read_ring.h"
#include "readahead/photo_source.h"
#include "support/file_limit.h"
#include "support/open_counter.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::Sandbox;

// `count` photos, each of its own bytes, and some longer than the first block.
struct Photos {
  Photos(const Sandbox& box, int count) {
    for (int k = 0; k < count; ++k) {
      std::string name = "p" + std::to_string(k) + ".jpg";
      std::string bytes(static_cast<std::size_t>(100 + k * 97), static_cast<char>('a' + k % 26));
      box.write(name, bytes);
      paths.push_back((box.dir() / name).string());
      contents.push_back(bytes);
    }
    for (const std::string& p : paths) names.push_back(p.c_str());
  }
  std::vector<std::string> paths, contents;
  std::vector<const char*> names;
};

TEST(ReadRing, HandsOverEachPhotoWithItsFirstBlock) {
  Sandbox box;
  Photos photos(box, 100);
  ReadRing ring(photos.names, true);
  ring.allow_until(photos.names.size(), 8);
  std::vector<char> block(kFirstBlock);
  for (std::size_t k = 0; k < photos.names.size(); ++k) {
    PhotoFile file;
    std::size_t loaded = 0;
    ReadRing::Taken taken = ring.take(k, true, file, block.data(), loaded);
    ASSERT_TRUE(taken.begun && taken.read_ahead) << k;
    ASSERT_TRUE(file.is_open());
    const std::string& bytes = photos.contents[k];
    EXPECT_EQ(loaded, std::min<std::size_t>(bytes.size(), kFirstBlock));
    EXPECT_EQ(std::string(block.data(), loaded), bytes.substr(0, loaded)) << k;
    std::string rest(bytes.size() - loaded + 1, '\0');
    EXPECT_EQ(file.read(rest.data(), rest.size()), bytes.size() - loaded) << "the read goes on where it stopped";
  }
}

// A photo read ahead is opened as the run needs it: for reading alone in a
// run that renames nothing (-p), so that it is closed once read, as a photo
// opened at its turn is; on Windows, a photo opened to be renamed holds the
// right to rename it, which a read-only share may refuse.
TEST(ReadRing, OpensThePhotosAsTheRunNeedsThem) {
  for (bool forRename : {false, true}) {
    Sandbox box;
    Photos photos(box, 3);
    ReadRing ring(photos.names, forRename);
    ring.allow_until(photos.names.size(), 2);
    std::vector<char> block(kFirstBlock);
    for (std::size_t k = 0; k < photos.names.size(); ++k) {
      PhotoFile file(forRename);  // as the photo source makes it
      std::size_t loaded = 0;
      ASSERT_TRUE(ring.take(k, true, file, block.data(), loaded).read_ahead) << k;
      file.done_reading();
      EXPECT_EQ(file.is_open(), forRename) << (forRename ? "kept for the rename" : "closed once read");
    }
  }
}

TEST(ReadRing, APhotoNotBegunIsReadAtItsTurnOnly) {
  Sandbox box;
  Photos photos(box, 5);
  photonymtest::OpenCounter counter;
  counter.watch(photos.paths[0]);
  ReadRing ring(photos.names, true);
  PhotoFile file;
  std::vector<char> block(kFirstBlock);
  std::size_t loaded = 0;
  ReadRing::Taken first = ring.take(0, false, file, block.data(), loaded);
  EXPECT_FALSE(first.begun);
  EXPECT_FALSE(file.is_open());
  ring.allow_until(5, 4);
  for (std::size_t k = 1; k < 5; ++k) {
    PhotoFile later;
    EXPECT_TRUE(ring.take(k, true, later, block.data(), loaded).read_ahead) << k;
  }
  EXPECT_EQ(counter.opens()[photos.paths[0].substr(photos.paths[0].rfind('/') + 1)], 0);
}

// A FIFO, a directory and a name with no file are not opened ahead; the
// handling opens them at its turn.
TEST(ReadRing, OnlyRegularFilesAreOpenedAhead) {
  Sandbox box;
  box.write("a.jpg", "photo");
  ASSERT_EQ(mkfifo((box.dir() / "fifo.jpg").c_str(), 0644), 0);
  fs::create_directory(box.dir() / "dir.jpg");
  std::vector<std::string> paths;
  for (const char* name : {"fifo.jpg", "dir.jpg", "missing.jpg", "a.jpg"}) paths.push_back((box.dir() / name).string());
  std::vector<const char*> names;
  for (const std::string& p : paths) names.push_back(p.c_str());
  photonymtest::OpenCounter counter;
  counter.watch(box.dir() / "fifo.jpg");
  ReadRing ring(names, true);
  ring.allow_until(names.size(), 4);
  std::vector<char> block(kFirstBlock);
  for (std::size_t k = 0; k < names.size(); ++k) {
    PhotoFile file;
    std::size_t loaded = 0;
    ReadRing::Taken taken = ring.take(k, true, file, block.data(), loaded);
    EXPECT_TRUE(taken.begun);
    EXPECT_EQ(taken.read_ahead, k == 3) << paths[k];
    EXPECT_EQ(file.is_open(), k == 3) << paths[k];
  }
  EXPECT_EQ(counter.opens()["fifo.jpg"], 0);
}

// Memory that runs out in a helper ends the run as in the handling: the
// handling's next take throws what the helper met, and no photo after it is
// handed over; the helpers end with the ring.
TEST(ReadRing, WhatAHelperThrowsIsThrownAtTheHandling) {
  Sandbox box;
  Photos photos(box, 12);
  static const char* failing = nullptr;
  failing = photos.names[5];
  ReadRing ring(photos.names, true, 0, [](const char* path, bool for_rename, bool& out_of_descriptors) {
    if (path == failing) throw std::bad_alloc();
    return ReadRing::open_regular_file(path, for_rename, out_of_descriptors);
  });
  ring.allow_until(photos.names.size(), 4);
  std::vector<char> block(kFirstBlock);
  std::size_t k = 0;
  try {
    for (; k < photos.names.size(); ++k) {
      PhotoFile file;
      std::size_t loaded = 0;
      EXPECT_TRUE(ring.take(k, true, file, block.data(), loaded).read_ahead) << k;
    }
    ADD_FAILURE() << "every photo was handed over";
  } catch (const std::bad_alloc&) {
    EXPECT_LE(k, 5u) << "the photo whose open threw, or one before it, is the last taken";
  }
}

TEST(ReadRing, GivesBackItsDescriptors) {
  Sandbox box;
  Photos photos(box, 20);
  ReadRing ring(photos.names, true);
  ring.allow_until(photos.names.size(), 8);
  std::vector<char> block(kFirstBlock);
  PhotoFile first;
  std::size_t loaded = 0;
  ASSERT_TRUE(ring.take(0, true, first, block.data(), loaded).read_ahead);
  ring.give_back_files();
  ring.allow_until(photos.names.size(), 8);
  for (std::size_t k = 1; k < photos.names.size(); ++k) {
    PhotoFile file;
    ReadRing::Taken taken = ring.take(k, true, file, block.data(), loaded);
    EXPECT_FALSE(taken.read_ahead) << k;
    EXPECT_FALSE(file.is_open()) << k;
  }
}

// The threads of this process, as Linux counts them.
int threadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// The ring makes room for the descriptors of its photos, beside those the
// run keeps, when it is made: while the process runs one thread, before any
// helper of its own starts.
TEST(ReadRing, MakesRoomForItsPhotosBeforeItsHelpersStart) {
  Sandbox box;
  Photos photos(box, 4);
  photonymtest::LowFileLimit limit(20);
  ASSERT_TRUE(limit.set());
  int free = limit.free(), room = -1, roomBesideMore = -1, threads = -1;
  {
    ReadRing ring(photos.names, true, 5);
    room = ring.room();
    threads = threadsOfThisProcess();
    ReadRing crowded(photos.names, true, free + 1);
    roomBesideMore = crowded.room();
  }
  ASSERT_TRUE(limit.restore());
  EXPECT_EQ(room, free - 5);
  EXPECT_EQ(roomBesideMore, 0) << "no room beside more than the process may open";
  if (threads != -1) {
    EXPECT_EQ(threads, 1) << "no helper before a photo is allowed";
  }
}

// Under a limit of open files that leaves the helpers only a few, reading
// ahead ends once one of them finds none, and the handling, waiting for the
// helpers, takes the rest at their turn.
TEST(ReadRing, EndsWhereTheHelpersFindNoDescriptor) {
  Sandbox box;
  Photos photos(box, 40);
  photonymtest::LowFileLimit limit(4);
  ASSERT_TRUE(limit.set());
  auto free = static_cast<std::size_t>(limit.free());
  std::size_t readAhead = 0, atTheirTurn = 0;
  {
    ReadRing ring(photos.names, true);
    ring.allow_until(photos.names.size(), 8);
    std::vector<char> block(kFirstBlock);
    std::vector<PhotoFile> kept;  // the handling holds every photo it takes
    for (std::size_t k = 0; k < photos.names.size(); ++k) {
      PhotoFile file;
      std::size_t loaded = 0;
      ReadRing::Taken taken = ring.take(k, true, file, block.data(), loaded);
      (taken.read_ahead ? readAhead : atTheirTurn) += 1;
      if (file.is_open()) kept.push_back(std::move(file));
    }
    // The limit is raised before the helpers end: UBSan checks the state of
    // each thread at its end through a pipe of its own, and helpers ending
    // side by side would find no descriptor for it.
    ASSERT_TRUE(limit.restore());
  }
  EXPECT_LE(readAhead, free);
  EXPECT_EQ(readAhead + atTheirTurn, photos.names.size());
}

// Photos whose closing can be seen: each is the reading end of a FIFO whose
// writing end the test holds, and a write fails with EPIPE once the reading
// end is closed.
class Fifos {
 public:
  Fifos(const Sandbox& box, std::size_t count) {
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t k = 0; k < count; ++k) {
      fs::path path = box.dir() / ("fifo" + std::to_string(k) + ".jpg");
      mkfifo(path.c_str(), 0600);
      PhotoFile photo;
      photo.open(path.c_str());
      photos_.push_back(std::move(photo));
      writers_.push_back(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    }
  }
  ~Fifos() {
    for (int fd : writers_) close(fd);
  }
  PhotoFile take(std::size_t k) { return std::move(photos_[k]); }
  bool closed(std::size_t k) const { return write(writers_[k], "x", 1) < 0 && errno == EPIPE; }
  // Waits, up to a minute, until the first `count` are closed.
  bool closedSoon(std::size_t count) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (std::size_t k = 0; k < count; ++k) {
      while (!closed(k)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return true;
  }

 private:
  std::vector<PhotoFile> photos_;
  std::vector<int> writers_;
};

// Handled photos are closed by the helpers: a batch soon, the rest by the
// end; where no helper runs, at once.
TEST(ReadRing, ItsHelpersCloseTheHandledPhotos) {
  Sandbox box;
  Photos photos(box, 2);
  Fifos handled(box, Closer::kBatch + 5);
  {
    ReadRing ring(photos.names, true);
    ring.allow_until(photos.names.size(), 4);
    // Once the two photos are read the helpers wait: a helper that wakes to
    // read closes what waits first.
    std::vector<char> block(kFirstBlock);
    for (std::size_t k = 0; k < photos.names.size(); ++k) {
      PhotoFile file;
      std::size_t loaded = 0;
      ASSERT_TRUE(ring.take(k, true, file, block.data(), loaded).read_ahead);
    }
    for (std::size_t k = 0; k + 1 < Closer::kBatch; ++k) ring.close_later(handled.take(k));
    EXPECT_FALSE(handled.closed(0)) << "fewer than a batch wait";
    ring.close_later(handled.take(Closer::kBatch - 1));
    EXPECT_TRUE(handled.closedSoon(Closer::kBatch));
    for (std::size_t k = Closer::kBatch; k < Closer::kBatch + 4; ++k) ring.close_later(handled.take(k));
  }
  for (std::size_t k = Closer::kBatch; k < Closer::kBatch + 4; ++k) EXPECT_TRUE(handled.closed(k)) << k;
  ReadRing idle(photos.names, true);  // no photo allowed: no helper
  idle.close_later(handled.take(Closer::kBatch + 4));
  EXPECT_TRUE(handled.closed(Closer::kBatch + 4));
}

}  // namespace
