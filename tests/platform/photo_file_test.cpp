// The file-system layer: the mode reaches the very photo that was read, and
// only where its name is not a link; a file that is not a regular file is
// never waited for; what came of a rename that answered a failure; the
// count of descriptors the process may still open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/photo_file.h"
#include "support/file_limit.h"
#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::Sandbox;

void put(const Sandbox& box, const std::string& from, const std::string& to) {
  fs::rename(box.dir() / from, box.dir() / to);
}

// The mode is set through the open photo: a file that has taken the photo's
// old or new name meanwhile keeps its mode, and a symlink there is not
// followed.
TEST(SetMode, OnlyTheFileThatWasRead) {
  Sandbox box;
  box.write("IMG_0001.jpg", "photo", fs::perms(0600));
  box.write("victim", "secret", fs::perms(0600));
  PhotoFile photo(true);
  ASSERT_TRUE(photo.open((box.dir() / "IMG_0001.jpg").c_str()));
  photo.done_reading();
  ASSERT_EQ(photo.rename((box.dir() / "IMG_0001.jpg").c_str(), (box.dir() / "new.jpg").c_str()), 0);
  put(box, "new.jpg", "moved.jpg");
  box.write("new.jpg", "impostor", fs::perms(0600));
  fs::create_symlink(box.dir() / "victim", box.dir() / "IMG_0001.jpg");
  photo.make_readable_by_all();
  EXPECT_EQ(box.mode("moved.jpg"), 0644u);
  EXPECT_EQ(box.mode("new.jpg"), 0600u);
  EXPECT_EQ(box.mode("victim"), 0600u);
}

// A photo opened through a symbolic link is renamed as the link, and the
// file behind it keeps its mode.
TEST(SetMode, NotThroughASymbolicLink) {
  Sandbox box;
  box.write("real.jpg", "photo", fs::perms(0600));
  fs::create_symlink("real.jpg", box.dir() / "link.jpg");
  PhotoFile photo(true);
  ASSERT_TRUE(photo.open((box.dir() / "link.jpg").c_str()));
  ASSERT_EQ(photo.rename((box.dir() / "link.jpg").c_str(), (box.dir() / "new.jpg").c_str()), 0);
  photo.make_readable_by_all();
  EXPECT_EQ(box.mode("real.jpg"), 0600u);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(box.dir() / "new.jpg")));
}

// A photo is named `name` already where `name` is its own name: the same
// bytes, or, where the file system takes names in either case, the same
// entry. Here (a case-sensitive disk) a name in other case is another name,
// whatever is there, a link to the photo or a second link of its file.
TEST(IsNamed, ItsOwnNameAlone) {
  struct Case {
    const char* name;
    const char* other;
    std::function<void(const Sandbox&)> make;
    bool named;
  } cases[] = {
      {"SameBytes", "d/2013-05-12_1422-042.jpg", [](const Sandbox&) {}, true},
      {"OtherCaseNothingThere", "d/2013-05-12_1422-042.JPG", [](const Sandbox&) {}, false},
      {"OtherCaseAnotherFile", "d/2013-05-12_1422-042.JPG",
       [](const Sandbox& box) { box.write("d/2013-05-12_1422-042.JPG", "another"); }, false},
      {"OtherCaseASymbolicLinkToIt", "d/2013-05-12_1422-042.JPG",
       [](const Sandbox& box) { fs::create_symlink("2013-05-12_1422-042.jpg", box.dir() / "d/2013-05-12_1422-042.JPG"); },
       false},
      {"OtherCaseAHardLinkToIt", "d/2013-05-12_1422-042.JPG",
       [](const Sandbox& box) {
         fs::create_hard_link(box.dir() / "d/2013-05-12_1422-042.jpg", box.dir() / "d/2013-05-12_1422-042.JPG");
       },
       true},
      {"AHardLinkOfAnotherName", "d/2013-05-12_1422-043.jpg",
       [](const Sandbox& box) {
         fs::create_hard_link(box.dir() / "d/2013-05-12_1422-042.jpg", box.dir() / "d/2013-05-12_1422-043.jpg");
       },
       false},
      {"AnotherDirectory", "e/2013-05-12_1422-042.jpg",
       [](const Sandbox& box) {
         fs::create_directory(box.dir() / "e");
         fs::create_hard_link(box.dir() / "d/2013-05-12_1422-042.jpg", box.dir() / "e/2013-05-12_1422-042.jpg");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("d/2013-05-12_1422-042.jpg", "photo");
    c.make(box);
    const std::string own = (box.dir() / "d/2013-05-12_1422-042.jpg").string();
    const std::string other = (box.dir() / c.other).string();
    for (bool forRename : {true, false}) {
      PhotoFile photo(forRename);
      ASSERT_TRUE(photo.open(own.c_str()));
      photo.done_reading();  // for -p, the photo is closed by the time its name is built
      EXPECT_EQ(photo.is_named(own.c_str(), other.c_str()), c.named) << (forRename ? "to rename" : "-p");
    }
  }
}

TEST(FileIdentity, OneThatCouldNotBeToldMayBeAnyFile) {
  FileIdentity a(1, 7), sameAsA(1, 7), otherFile(1, 8), otherVolume(2, 7), unknown;
  EXPECT_TRUE(a.may_be(sameAsA));
  EXPECT_FALSE(a.may_be(otherFile));
  EXPECT_FALSE(a.may_be(otherVolume));
  EXPECT_TRUE(a.may_be(unknown));
  EXPECT_TRUE(unknown.may_be(a));
}

// Only a regular file is opened ahead of its turn. What is refused says
// why, in errno: 0 for a file of another kind, whatever errno held before (a
// stale EMFILE would stop the read-ahead for want of descriptors).
struct RegularCase {
  const char* name;
  std::function<void(const fs::path& at)> make;
  bool opened;
  int error;  // errno when not opened
};

void PrintTo(const RegularCase& c, std::ostream* os) { *os << c.name; }

class OpenRegular : public ::testing::TestWithParam<RegularCase> {};

TEST_P(OpenRegular, OpensARegularFileAlone) {
  const RegularCase& c = GetParam();
  Sandbox box;
  fs::path at = box.dir() / "x.jpg";
  c.make(at);
  PhotoFile photo(true);
  errno = EMFILE;
  bool opened = photo.open_regular(at.c_str());
  int error = errno;
  EXPECT_EQ(opened, c.opened);
  EXPECT_EQ(photo.is_open(), c.opened);
  if (!c.opened) {
    EXPECT_EQ(error, c.error) << std::strerror(error);
  }
}

void makeSocket(const fs::path& at) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(at.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, at.c_str());
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenRegular,
    ::testing::Values(RegularCase{"Regular", [](const fs::path& at) { std::ofstream(at) << "photo"; }, true, 0},
                      RegularCase{"ThroughALink",
                                  [](const fs::path& at) {
                                    std::ofstream(at.parent_path() / "real.jpg") << "photo";
                                    fs::create_symlink("real.jpg", at);
                                  },
                                  true, 0},
                      RegularCase{"Fifo", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }, false, 0},
                      RegularCase{"Directory", [](const fs::path& at) { fs::create_directory(at); }, false, 0},
                      RegularCase{"Device", [](const fs::path& at) { fs::create_symlink("/dev/null", at); }, false, 0},
                      RegularCase{"Socket", makeSocket, false, 0},
                      RegularCase{"Nothing", [](const fs::path&) {}, false, ENOENT},
                      RegularCase{"DanglingLink", [](const fs::path& at) { fs::create_symlink("nowhere", at); }, false,
                                  ENOENT}),
    exiftest::CaseName());

// What a FIFO gives is read as long as it comes; once nothing has come for
// the idle limit, the read ends with what it has.
TEST(ReadNotRegular, EndsWhenNothingComes) {
  Sandbox box;
  fs::path fifo = box.dir() / "x.jpg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  PhotoFile photo;
  ASSERT_TRUE(photo.open(fifo.c_str()));
  EXPECT_FALSE(photo.regular());
  int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "0123456789", 10), 10);
  char into[64];
  EXPECT_EQ(photo.read(into, sizeof into), 10u) << "the ten bytes, then nothing for the idle limit";
  close(writer);
  EXPECT_EQ(photo.read(into, sizeof into), 0u) << "the writer has gone";
}

// After a rename that reported a failure, the photo counts as renamed where
// its old name is free and the photo is at the new one: the same file, or,
// where a network mount shows it with another identity, a regular file of its
// size and first bytes. Otherwise a plain refusal (EACCES) is one; after an
// answer that may have been lost (EIO), where a network mount may show names
// from a cache of its own, the outcome is not known.
TEST(TookEffect, WhereTheOldNameIsFreeAndThePhotoAtTheNew) {
  using Outcome = PhotoFile::Outcome;
  struct Case {
    const char* name;
    void (*arrange)(const fs::path& dir);
    Outcome refused;  // after EACCES
    Outcome lost;     // after EIO
  };
  const Case cases[] = {
      {"Renamed", [](const fs::path& d) { fs::rename(d / "a.jpg", d / "t.jpg"); }, Outcome::kTookEffect,
       Outcome::kTookEffect},
      {"NotRenamed", [](const fs::path&) {}, Outcome::kRefused, Outcome::kUnknown},
      {"AnotherFileAtTheNewName",
       [](const fs::path& d) {
         fs::rename(d / "a.jpg", d / "moved.jpg");
         std::ofstream(d / "t.jpg") << "other bytes, of another size";
       },
       Outcome::kRefused, Outcome::kUnknown},
      {"TheOldNameTakenAgain",
       [](const fs::path& d) {
         fs::rename(d / "a.jpg", d / "t.jpg");
         std::ofstream(d / "a.jpg") << "a newcomer";
       },
       Outcome::kRefused, Outcome::kUnknown},
      {"ACopyUnderAnotherIdentity",
       [](const fs::path& d) {
         fs::copy_file(d / "a.jpg", d / "t.jpg");
         fs::remove(d / "a.jpg");
       },
       Outcome::kTookEffect, Outcome::kTookEffect},
      {"ASymlinkToThePhoto",
       [](const fs::path& d) {
         fs::rename(d / "a.jpg", d / "moved.jpg");
         fs::create_symlink("moved.jpg", d / "t.jpg");
       },
       Outcome::kRefused, Outcome::kUnknown},
  };
  for (const Case& c : cases) {
    for (int error : {EACCES, EIO}) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::strerror(error));
      Sandbox box;
      box.write("a.jpg", std::string(6000, 'p'));
      std::string a = (box.dir() / "a.jpg").string(), t = (box.dir() / "t.jpg").string();
      PhotoFile photo(true);
      ASSERT_TRUE(photo.open(a.c_str()));
      std::string head(4096, '\0');
      head.resize(photo.read(head.data(), head.size()));
      c.arrange(box.dir());
      EXPECT_EQ(photo.outcome_of_failed_rename(a.c_str(), t.c_str(), error, head), error == EIO ? c.lost : c.refused);
    }
  }
}

// The descriptors the process may still open, counted up to what is asked:
// under a soft limit a few above the highest in use, exactly those free
// below it. A folder held open for search alone (as a photo's folder is,
// where the system has O_PATH) is no free descriptor, though poll() answers
// it as one.
class RoomForFiles : public ::testing::TestWithParam<bool> {};  // a folder held for search alone

TEST_P(RoomForFiles, CountsTheFreeDescriptors) {
  int folder = -1;
  if (GetParam()) {
#ifdef O_PATH
    folder = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
#else
    GTEST_SKIP() << "no O_PATH here";
#endif
  }
  photonymtest::LowFileLimit limit(11);
  ASSERT_TRUE(limit.set());
  int free = limit.free();
  int room = room_for_files(1000), few = room_for_files(4), none = room_for_files(0);
  int stillFree = limit.free();
  ASSERT_TRUE(limit.restore());
  if (folder >= 0) close(folder);
  EXPECT_EQ(room, free);
  EXPECT_EQ(few, 4);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(stillFree, free) << "every descriptor it took is given back";
}

INSTANTIATE_TEST_SUITE_P(Cases, RoomForFiles, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "WithAFolderHeldForSearch" : "AsTheyAre"; });

// Under a limit too high to poll below, with every descriptor it would poll
// taken, the free ones above are counted one by one.
TEST(RoomForFilesAbove, TheDescriptorsItPolls) {
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max < 20000) GTEST_SKIP() << "the hard limit of open files is " << saved.rlim_max;
  struct rlimit high = saved;
  high.rlim_cur = 20000;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &high), 0);
  std::vector<int> taken;
  for (int fd = 0; fd < 16383;) {
    if ((fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) break;
    taken.push_back(fd);
  }
  int room = room_for_files(100);
  for (int fd : taken) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(room, 100);
}

}  // namespace
