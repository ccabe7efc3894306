// The closer: a photo handed over is closed away from the thread that handed
// it, once a batch has gathered, and every one by the end; at once where no
// thread may be started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "closer.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::Sandbox;

// Photos whose closing can be seen: each is the reading end of a FIFO whose
// writing end the test holds, and a write fails with EPIPE once the reading
// end is closed.
class Fifos {
 public:
  Fifos(const Sandbox& box, std::size_t count) {
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t k = 0; k < count; ++k) {
      fs::path path = box.dir() / ("p" + std::to_string(k) + ".jpg");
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

TEST(Closer, ClosesABatchOnAThreadOfItsOwn) {
  Sandbox box;
  Fifos photos(box, Closer::kBatch);
  Closer closer;
  for (std::size_t k = 0; k + 1 < Closer::kBatch; ++k) closer.close_later(photos.take(k));
  EXPECT_FALSE(photos.closed(0)) << "fewer than a batch wait";
  closer.close_later(photos.take(Closer::kBatch - 1));
  EXPECT_TRUE(photos.closedSoon(Closer::kBatch));
}

TEST(Closer, ClosesEveryPhotoByTheEnd) {
  Sandbox box;
  Fifos photos(box, 3 * Closer::kBatch + 5);
  {
    Closer closer;
    for (std::size_t k = 0; k < 3 * Closer::kBatch + 5; ++k) closer.close_later(photos.take(k));
  }
  for (std::size_t k = 0; k < 3 * Closer::kBatch + 5; ++k) EXPECT_TRUE(photos.closed(k)) << k;
}

TEST(Closer, ClosesNowWhatItHolds) {
  Sandbox box;
  Fifos photos(box, 3);
  Closer closer;
  for (std::size_t k = 0; k < 3; ++k) closer.close_later(photos.take(k));
  closer.close_now();
  for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(photos.closed(k)) << k;
}

// Where no thread may be started (a seccomp policy refuses them, here in a
// child process), each photo is closed at once by the one that hands it over.
TEST(Closer, WithoutThreadsClosesAtOnce) {
  Sandbox box;
  Fifos photos(box, Closer::kBatch);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    char go;
    close(ready[1]);
    if (read(ready[0], &go, 1) != 1) _exit(3);  // once the parent holds no reading end
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, photonymtest::noThreadsPolicy()) != 0)
      _exit(2);
    Closer closer;
    for (std::size_t k = 0; k < Closer::kBatch; ++k) closer.close_later(photos.take(k));
    for (std::size_t k = 0; k < Closer::kBatch; ++k)
      if (!photos.closed(k)) _exit(1);
    _exit(0);
  }
  close(ready[0]);
  for (std::size_t k = 0; k < Closer::kBatch; ++k) photos.take(k);
  EXPECT_EQ(write(ready[1], "g", 1), 1);
  close(ready[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child said " << WEXITSTATUS(status);
}

}  // namespace
