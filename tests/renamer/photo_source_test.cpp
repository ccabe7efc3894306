// The photo source hands the photos over in argument order, each open with
// its first block in the buffer, whether it was read ahead or at its turn; a
// photo that a rename of the run may have changed since it was read ahead is
// opened again; the photo at its turn gets the descriptors the read-ahead
// holds when it needs them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "photo_source.h"
#include "photonym.h"
#include "read_policy.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::Sandbox;

std::string head(std::size_t loaded) { return std::string(buf, loaded); }

class Source : public ::testing::TestWithParam<int> {};  // the fixed window; 0 reads at each turn

TEST_P(Source, HandsOverThePhotosInOrder) {
  Sandbox box;
  std::vector<std::string> paths;
  for (int k = 0; k < 30; ++k) {
    std::string name = k % 5 == 4 ? "notes" + std::to_string(k) + ".txt" : "p" + std::to_string(k) + ".jpg";
    box.write(name, std::string(static_cast<std::size_t>(5000 + k), static_cast<char>('a' + k % 26)));
    paths.push_back((box.dir() / name).string());
  }
  std::vector<const char*> names;
  for (const std::string& p : paths) names.push_back(p.c_str());
  PhotoSource source(names, ends_in_jpg, false, buf, GetParam());
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (!ends_in_jpg(names[k])) continue;
    Photo photo = source.open(names[k]);
    ASSERT_TRUE(photo.is_open()) << k;
    EXPECT_EQ(photo.loaded(), kFirstBlock);
    EXPECT_EQ(head(photo.loaded()), std::string(kFirstBlock, static_cast<char>('a' + k % 26))) << k;
  }
  box.write("other.jpg", "another");
  Photo other = source.open((box.dir() / "other.jpg").c_str());
  EXPECT_TRUE(other.is_open()) << "a name of none of the photos is opened at its turn";
  EXPECT_EQ(head(other.loaded()), "another");
}

// x/T.jpg is renamed away, and x/DSC.jpg takes its name: the third photo,
// x/T.jpg again, is DSC's bytes by its turn, though it was read ahead before.
TEST_P(Source, OpensAgainWhatARenameMayHaveChanged) {
  Sandbox box;
  box.write("x/T.jpg", "the first photo");
  box.write("x/DSC.jpg", "the second photo");
  std::string t = (box.dir() / "x/T.jpg").string(), dsc = (box.dir() / "x/DSC.jpg").string(),
              u = (box.dir() / "x/U.jpg").string();
  std::vector<const char*> names = {t.c_str(), dsc.c_str(), t.c_str()};
  PhotoSource source(names, ends_in_jpg, true, buf, GetParam());
  {
    Photo first = source.open(names[0]);
    EXPECT_EQ(head(first.loaded()), "the first photo");
    ASSERT_EQ(first.rename(t.c_str(), u.c_str()), 0);
  }
  {
    Photo second = source.open(names[1]);
    EXPECT_EQ(head(second.loaded()), "the second photo");
    ASSERT_EQ(second.rename(dsc.c_str(), t.c_str()), 0);
  }
  Photo third = source.open(names[2]);
  ASSERT_TRUE(third.is_open());
  EXPECT_EQ(head(third.loaded()), "the second photo");
}

// With the other descriptors of the process all taken, the photo at its turn
// still opens: the photos read ahead give theirs back.
TEST_P(Source, ThePhotoAtItsTurnGetsTheDescriptorsOfThoseReadAhead) {
  Sandbox box;
  std::vector<std::string> paths;
  for (int k = 0; k < 20; ++k) {
    box.write("p" + std::to_string(k) + ".jpg", "photo " + std::to_string(k));
    paths.push_back((box.dir() / ("p" + std::to_string(k) + ".jpg")).string());
  }
  box.write("other.jpg", "another");
  std::vector<const char*> names;
  for (const std::string& p : paths) names.push_back(p.c_str());
  PhotoSource source(names, ends_in_jpg, false, buf, GetParam());
  { Photo first = source.open(names[0]); }
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  low.rlim_cur = std::min<rlim_t>(1024, saved.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  bool opened = source.open((box.dir() / "other.jpg").c_str()).is_open();
  for (int fd : taken) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(opened, GetParam() > 0) << "without read-ahead there is nothing to give back";
}

// After a rename that reported a failure, the photo counts as renamed where
// its old name is free and the photo is at the new one: the same file, or,
// where a network mount shows it with another identity, a regular file of its
// size and first bytes.
TEST(TookEffect, WhereTheOldNameIsFreeAndThePhotoAtTheNew) {
  struct Case {
    const char* name;
    void (*arrange)(const fs::path& dir);
    bool tookEffect;
  };
  const Case cases[] = {
      {"Renamed", [](const fs::path& d) { fs::rename(d / "a.jpg", d / "t.jpg"); }, true},
      {"NotRenamed", [](const fs::path&) {}, false},
      {"AnotherFileAtTheNewName",
       [](const fs::path& d) {
         fs::rename(d / "a.jpg", d / "moved.jpg");
         std::ofstream(d / "t.jpg") << "other bytes, of another size";
       },
       false},
      {"TheOldNameTakenAgain",
       [](const fs::path& d) {
         fs::rename(d / "a.jpg", d / "t.jpg");
         std::ofstream(d / "a.jpg") << "a newcomer";
       },
       false},
      {"ACopyUnderAnotherIdentity",
       [](const fs::path& d) {
         fs::copy_file(d / "a.jpg", d / "t.jpg");
         fs::remove(d / "a.jpg");
       },
       true},
      {"ASymlinkToThePhoto",
       [](const fs::path& d) {
         fs::rename(d / "a.jpg", d / "moved.jpg");
         fs::create_symlink("moved.jpg", d / "t.jpg");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("a.jpg", std::string(6000, 'p'));
    std::string a = (box.dir() / "a.jpg").string(), t = (box.dir() / "t.jpg").string();
    PhotoSource source({a.c_str()}, ends_in_jpg, true, buf);
    Photo photo = source.open(a.c_str());
    ASSERT_TRUE(photo.is_open());
    c.arrange(box.dir());
    EXPECT_EQ(photo.took_effect(a.c_str(), t.c_str()), c.tookEffect);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, Source, ::testing::Values(0, 1, 8),
                         [](const auto& p) { return "Window" + std::to_string(p.param); });

}  // namespace
