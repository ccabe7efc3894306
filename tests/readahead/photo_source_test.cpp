// The photo source hands the arguments over in their order, each photo open
// with its first block as its head, whether it was read ahead or at its turn,
// and every other argument unopened in its place; a photo that a rename of
// the run may have changed since it was read ahead is opened again; the photo
// at its turn gets the descriptors the read-ahead holds when it needs them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "readahead/photo_source.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::Sandbox;

// Paths of files in the sandbox, kept alive for the source, and the
// arguments that name them: photos, unless `is_photo` says otherwise.
struct Names {
  explicit Names(const Sandbox& box) : box_(box) {}
  Names& add(const std::string& name, bool is_photo = true) {
    paths_.push_back((box_.dir() / name).string());
    photo_.push_back(is_photo);
    return *this;
  }
  std::vector<Argument> arguments() {
    std::vector<Argument> arguments;
    for (std::size_t k = 0; k < paths_.size(); ++k) arguments.push_back({paths_[k].data(), photo_[k]});
    return arguments;
  }
  std::string path(std::size_t k) const { return paths_[k]; }

 private:
  const Sandbox& box_;
  std::deque<std::string> paths_;
  std::vector<bool> photo_;
};

class Source : public ::testing::TestWithParam<int> {};  // the fixed window; 0 reads at each turn

TEST_P(Source, HandsOverTheArgumentsInOrder) {
  Sandbox box;
  Names names(box);
  for (int k = 0; k < 30; ++k) {
    bool photo = k % 5 != 4;
    std::string name = photo ? "p" + std::to_string(k) + ".jpg" : "notes" + std::to_string(k) + ".txt";
    box.write(name, std::string(static_cast<std::size_t>(5000 + k), static_cast<char>('a' + k % 26)));
    names.add(name, photo);
  }
  PhotoSource source(names.arguments(), false, GetParam());
  ASSERT_EQ(source.size(), 30u);
  std::size_t k = 0;
  for (Photo& photo : source) {
    EXPECT_EQ(photo.index(), k);
    EXPECT_EQ(photo.name(), names.path(k));
    if (k % 5 == 4) {
      EXPECT_FALSE(photo.is_photo()) << k;
      EXPECT_FALSE(photo.is_open()) << "an argument that is no photo is never opened";
      EXPECT_EQ(photo.head(), "");
    } else {
      ASSERT_TRUE(photo.is_open()) << k;
      EXPECT_EQ(photo.head(), std::string(kFirstBlock, static_cast<char>('a' + k % 26))) << k;
      ASSERT_TRUE(photo.read_to(5000));
      EXPECT_EQ(photo.head(), std::string(5000, static_cast<char>('a' + k % 26))) << "read on where the block ends";
    }
    ++k;
  }
  EXPECT_EQ(k, 30u);
}

// The iterator hands over one argument at a time: looking at the photo at
// its turn again hands over nothing, and the photo is handed back (here,
// its read buffer) before the next is handed over.
TEST_P(Source, TheIteratorHandsOverOnlyOnItsStep) {
  Sandbox box;
  box.write("a.jpg", "the first photo");
  box.write("b.jpg", "the second photo");
  Names names(box);
  names.add("a.jpg").add("b.jpg");
  PhotoSource source(names.arguments(), false, GetParam());
  auto at = source.begin();
  ASSERT_TRUE(at != source.end());
  Photo& first = *at;
  EXPECT_EQ(&*at, &first);
  EXPECT_EQ((*at).index(), 0u);
  const char* bytes = first.head().data();
  ++at;
  ASSERT_TRUE(at != source.end());
  EXPECT_EQ((*at).index(), 1u);
  EXPECT_EQ((*at).head(), "the second photo");
  EXPECT_EQ((*at).head().data(), bytes) << "in the buffer the first gave back";
  ++at;
  EXPECT_FALSE(at != source.end());
}

// A photo's head is its own as long as it lives: a photo handed over while
// an earlier one is still held, and a file read aside meanwhile, each have
// their own bytes, and each reads on into them.
TEST_P(Source, AHeadLastsAsLongAsItsPhoto) {
  Sandbox box;
  box.write("a.jpg", std::string(6000, 'a'));
  box.write("b.jpg", std::string(7000, 'b'));
  box.write("c.jpg", std::string(8000, 'c'));
  Names names(box);
  names.add("a.jpg").add("b.jpg");
  std::string aside = (box.dir() / "c.jpg").string();
  PhotoSource source(names.arguments(), false, GetParam());
  Photo first = source.next();
  EXPECT_EQ(first.head(), std::string(kFirstBlock, 'a'));
  Photo second = source.next();
  Photo third = source.aside(aside.c_str());
  EXPECT_EQ(third.index(), source.size());
  ASSERT_TRUE(first.read_to(6000));
  ASSERT_TRUE(second.read_to(7000));
  ASSERT_TRUE(third.read_to(8000));
  EXPECT_FALSE(third.read_to(8001)) << "the file gave fewer";
  EXPECT_EQ(first.head(), std::string(6000, 'a'));
  EXPECT_EQ(second.head(), std::string(7000, 'b'));
  EXPECT_EQ(third.head(), std::string(8000, 'c'));
  Photo moved = std::move(first);
  EXPECT_EQ(moved.head(), std::string(6000, 'a')) << "the bytes go with the photo";
}

// The photo at its turn reads into the process's read buffer, which it gives
// back when it is handed back: the next one reads into it again. A file
// read aside while one holds it has room of its own.
TEST(Source, ThePhotoAtItsTurnHoldsTheReadBuffer) {
  Sandbox box;
  box.write("a.jpg", "the first photo");
  box.write("b.jpg", "the second photo");
  Names names(box);
  names.add("a.jpg").add("b.jpg");
  std::string other = names.path(1);
  PhotoSource source(names.arguments(), false);
  const char* buffer = nullptr;
  {
    Photo first = source.next();
    buffer = first.head().data();
    Photo aside = source.aside(other.c_str());
    EXPECT_EQ(aside.head(), "the second photo");
    EXPECT_NE(aside.head().data(), buffer);
  }
  Photo second = source.next();
  EXPECT_EQ(second.head(), "the second photo");
  EXPECT_EQ(second.head().data(), buffer);
}

// x/T.jpg is renamed away, and x/DSC.jpg takes its name: the third photo,
// x/T.jpg again, is DSC's bytes by its turn, though it was read ahead before.
TEST_P(Source, OpensAgainWhatARenameMayHaveChanged) {
  Sandbox box;
  box.write("x/T.jpg", "the first photo");
  box.write("x/DSC.jpg", "the second photo");
  Names names(box);
  names.add("x/T.jpg").add("x/DSC.jpg").add("x/T.jpg");
  std::string t = names.path(0), u = (box.dir() / "x/U.jpg").string();
  PhotoSource source(names.arguments(), true, GetParam());
  {
    Photo first = source.next();
    EXPECT_EQ(first.head(), "the first photo");
    ASSERT_EQ(first.rename(u.c_str()), 0);
  }
  {
    Photo second = source.next();
    EXPECT_EQ(second.head(), "the second photo");
    ASSERT_EQ(second.rename(t.c_str()), 0);
  }
  Photo third = source.next();
  ASSERT_TRUE(third.is_open());
  EXPECT_EQ(third.head(), "the second photo");
}

// With the other descriptors of the process all taken, the photo at its turn
// still opens: the photos read ahead, and those handled and waiting to be
// closed, give theirs back. (A FIFO is never opened ahead, always at its
// turn.)
// A window of one reads ahead no photo but the one at its turn, and is left
// out.
TEST(Source, ThePhotoAtItsTurnGetsTheDescriptorsOfThoseReadAhead) {
  for (int window : {0, 8}) {
    SCOPED_TRACE("window " + std::to_string(window));
    Sandbox box;
    Names names(box);
    box.write("p0.jpg", "photo 0");
    names.add("p0.jpg");
    ASSERT_EQ(mkfifo((box.dir() / "fifo.jpg").c_str(), 0644), 0);
    names.add("fifo.jpg");
    for (int k = 1; k < 20; ++k) {
      box.write("p" + std::to_string(k) + ".jpg", "photo " + std::to_string(k));
      names.add("p" + std::to_string(k) + ".jpg");
    }
    PhotoSource source(names.arguments(), false, window);
    { Photo first = source.next(); }
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(1024, saved.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    bool opened = source.next().is_open();
    for (int fd : taken) close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(opened, window > 0) << "without read-ahead there is nothing to give back";
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, Source, ::testing::Values(0, 1, 8),
                         [](const auto& p) { return "Window" + std::to_string(p.param); });

}  // namespace
