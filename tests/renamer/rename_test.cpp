// The renamer's steps called directly: target names at the counter's limits,
// and the rename and mode steps with the file system changing under them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "photonym.h"
#include "sandbox.h"
#include "test_names.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::Sandbox;

const std::string kStamp = "2013-05-12_1422";

struct TargetCase {
  const char* name;
  std::string path;
  int counterBefore;
  std::string target;  // empty: too long
  int counterAfter;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class TargetName : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetName, IsBuiltFromPrefixStampAndSuffix) {
  const TargetCase& c = GetParam();
  int counter = c.counterBefore;
  char target[kNameBuffer];
  bool built = build_target_name(c.path.c_str(), kStamp, counter, target);
  EXPECT_EQ(built, !c.target.empty());
  if (built) {
    EXPECT_EQ(std::string(target), c.target);
  }
  EXPECT_EQ(counter, c.counterAfter);
}

const std::string k374(374, 'p');

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetName,
    ::testing::Values(TargetCase{"RootPrefix", "/x.jpg", 0, "/" + kStamp + "-001.jpg", 1},
                      TargetCase{"Digits", "dir/IMG_0042.JPG", 5, "dir/" + kStamp + "-042.jpg", 5},
                      TargetCase{"Thousandth", "a.jpg", 999, kStamp + "-1000.jpg", 1000},
                      TargetCase{"TenThousandth", "a.jpg", 9999, kStamp + "-10000.jpg", 10000},
                      TargetCase{"LongestPrefix", k374.substr(1) + "/a.jpg", 0,
                                 k374.substr(1) + "/" + kStamp + "-001.jpg", 1},
                      TargetCase{"PrefixOneTooLong", k374 + "/a.jpg", 0, "", 1},
                      // Four and five digits still fit with the longest prefix; six do not.
                      TargetCase{"FiveDigitsLongestPrefix", k374.substr(1) + "/a.jpg", 99998,
                                 k374.substr(1) + "/" + kStamp + "-99999.jpg", 99999},
                      TargetCase{"SixDigitsLongestPrefix", k374.substr(1) + "/a.jpg", 99999, "", 100000},
                      TargetCase{"SixDigitsShortPrefix", "a.jpg", 99999, kStamp + "-100000.jpg", 100000},
                      TargetCase{"LargestCounter", k374.substr(1) + "/a.jpg", INT_MAX - 1, "", INT_MAX}),
    exiftest::CaseName());

TEST(Findchar, LastPositionOrZero) {
  EXPECT_EQ(findchar("a/b/c", '/'), 3);
  EXPECT_EQ(findchar("/x", '/'), 0);
  EXPECT_EQ(findchar("abc", '/'), 0);
  EXPECT_EQ(findchar("", '/'), 0);
}

TEST(EndsInJpg, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(ends_in_jpg(".jpg"));
  EXPECT_TRUE(ends_in_jpg("a.JpG"));
  EXPECT_FALSE(ends_in_jpg("jpg"));
  EXPECT_FALSE(ends_in_jpg("a.jpeg"));
  EXPECT_FALSE(ends_in_jpg(""));
}

FileId idOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(lstat(p.c_str(), &st), 0);
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), st.st_mode & 07777u, true};
}

// The rename step through its table of system calls: each branch is forced,
// and other processes' changes are made at the exact instant between two
// calls. Whatever happens, no file but the photo changes its name, and no
// file loses its bytes.
struct StepCase {
  const char* name;
  // Changes the calls; `box` is where the photo a.jpg is renamed to t.jpg.
  std::function<void(RenameCalls&, const Sandbox& box)> arrange;
  int result;
  int error;  // errno after a failure
  std::map<std::string, std::string> after;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class RenameStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(RenameStep, ChangesNoNameButThePhotos) {
  const StepCase& c = GetParam();
  Sandbox box;
  box.write("a.jpg", "photo");
  box.write("stranger", "stranger's bytes");
  RenameCalls calls = system_rename_calls();
  c.arrange(calls, box);
  fs::path a = box.dir() / "a.jpg", t = box.dir() / "t.jpg";
  errno = 0;
  int result = rename_no_replace(a.c_str(), t.c_str(), idOf(a), calls);
  EXPECT_EQ(result, c.result);
  if (result != 0) {
    EXPECT_EQ(errno, c.error) << std::strerror(errno);
  }
  EXPECT_EQ(box.listing(), c.after);
}

// The answers of a file system without a no-replace rename.
void refuse(RenameCalls& calls, int error) {
  calls.rename_exclusive = [error](const char*, const char*) {
    errno = error;
    return -1;
  };
}

// Runs `change` once, just before `call` is made.
template <typename Call>
void before(Call& call, std::function<void()> change) {
  auto pending = std::make_shared<bool>(true);
  call = [original = call, change, pending](auto... args) {
    if (*pending) {
      *pending = false;
      change();
    }
    return original(args...);
  };
}

// The rename of a file system that never replaces: it answers EEXIST when
// anything stands at the new name.
void neverReplace(RenameCalls& calls) {
  calls.replace = [](const char* from, const char* to) {
    if (fs::exists(fs::symlink_status(to))) {
      errno = EEXIST;
      return -1;
    }
    return ::rename(from, to);
  };
}

void put(const Sandbox& box, const std::string& from, const std::string& to) {
  fs::rename(box.dir() / from, box.dir() / to);
}

const std::map<std::string, std::string> kRenamed = {{"t.jpg", "photo"}, {"stranger", "stranger's bytes"}};
const std::map<std::string, std::string> kUnchanged = {{"a.jpg", "photo"}, {"stranger", "stranger's bytes"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameStep,
    ::testing::Values(
        StepCase{"NoReplaceRename", [](RenameCalls&, const Sandbox&) {}, 0, 0, kRenamed},
        StepCase{"UnsupportedEINVAL", [](RenameCalls& c, const Sandbox&) { refuse(c, EINVAL); }, 0, 0, kRenamed},
        StepCase{"UnsupportedENOSYS", [](RenameCalls& c, const Sandbox&) { refuse(c, ENOSYS); }, 0, 0, kRenamed},
        StepCase{"UnsupportedEOPNOTSUPP", [](RenameCalls& c, const Sandbox&) { refuse(c, EOPNOTSUPP); }, 0, 0,
                 kRenamed},
        StepCase{"OtherRefusalIsFinal", [](RenameCalls& c, const Sandbox&) { refuse(c, EACCES); }, -1, EACCES,
                 kUnchanged},
        StepCase{"TargetTaken",
                 [](RenameCalls&, const Sandbox& b) { put(b, "stranger", "t.jpg"); },
                 -1,
                 EEXIST,
                 {{"a.jpg", "photo"}, {"t.jpg", "stranger's bytes"}}},
        StepCase{"TargetTakenWithoutNoReplaceRename",
                 [](RenameCalls& c, const Sandbox& b) {
                   refuse(c, EINVAL);
                   put(b, "stranger", "t.jpg");
                 },
                 -1,
                 EEXIST,
                 {{"a.jpg", "photo"}, {"t.jpg", "stranger's bytes"}}},
        StepCase{"TargetAppearsBeforeTheReservation",
                 [](RenameCalls& c, const Sandbox& b) {
                   refuse(c, EINVAL);
                   before(c.reserve, [&b] { put(b, "stranger", "t.jpg"); });
                 },
                 -1,
                 EEXIST,
                 {{"a.jpg", "photo"}, {"t.jpg", "stranger's bytes"}}},
        StepCase{"ReservationRefused",
                 [](RenameCalls& c, const Sandbox&) {
                   refuse(c, EINVAL);
                   c.reserve = [](const char*, FileId&) {
                     errno = EACCES;
                     return -1;
                   };
                 },
                 -1, EACCES, kUnchanged},
        StepCase{"RenameFailsAfterTheReservation",
                 [](RenameCalls& c, const Sandbox&) {
                   refuse(c, EINVAL);
                   c.replace = [](const char*, const char*) {
                     errno = EXDEV;
                     return -1;
                   };
                 },
                 -1, EXDEV, kUnchanged},
        StepCase{"PhotoVanishesAfterTheReservation",
                 [](RenameCalls& c, const Sandbox& b) {
                   refuse(c, EINVAL);
                   before(c.replace, [&b] { fs::remove(b.dir() / "a.jpg"); });
                 },
                 -1,
                 ENOENT,
                 {{"stranger", "stranger's bytes"}}},
        StepCase{"FilePutAtTheSourceBetweenTheSteps",
                 [](RenameCalls& c, const Sandbox& b) {
                   refuse(c, EINVAL);
                   before(c.is_file, [&b] {
                     put(b, "a.jpg", "moved.jpg");
                     put(b, "stranger", "a.jpg");
                   });
                 },
                 -1,
                 ENOENT,
                 {{"moved.jpg", "photo"}, {"a.jpg", "stranger's bytes"}}},
        // A file system whose rename never replaces refuses the reservation
        // too; without it, its rename is the no-replace rename.
        StepCase{"RenameThatNeverReplaces",
                 [](RenameCalls& c, const Sandbox&) {
                   refuse(c, EINVAL);
                   neverReplace(c);
                 },
                 0, 0, kRenamed},
        StepCase{"RenameThatNeverReplacesMeetsAStranger",
                 [](RenameCalls& c, const Sandbox& b) {
                   refuse(c, EINVAL);
                   neverReplace(c);
                   c.remove = [&b](const char* name) {
                     int removed = ::unlink(name);
                     put(b, "stranger", "t.jpg");  // takes the name the moment the reservation is gone
                     return removed;
                   };
                 },
                 -1,
                 EEXIST,
                 {{"a.jpg", "photo"}, {"t.jpg", "stranger's bytes"}}},
        StepCase{"ReservationReplacedThenTheRenameFails",
                 [](RenameCalls& c, const Sandbox& b) {
                   refuse(c, EINVAL);
                   c.replace = [&b](const char*, const char*) {
                     put(b, "stranger", "t.jpg");
                     errno = EXDEV;
                     return -1;
                   };
                 },
                 -1,
                 EXDEV,
                 {{"a.jpg", "photo"}, {"t.jpg", "stranger's bytes"}}}),
    exiftest::CaseName());

// Between the rename and the mode change, something else is put at the new
// name: its mode must stay as it is.
TEST(SetMode, OnlyTheFileThatWasRead) {
  Sandbox box;
  box.write("renamed.jpg", "photo", fs::perms(0600));
  box.write("victim", "secret", fs::perms(0600));
  FileId photo = idOf(box.dir() / "renamed.jpg");

  box.write("other.jpg", "impostor", fs::perms(0600));
  set_mode_if_same_file((box.dir() / "other.jpg").c_str(), photo);
  EXPECT_EQ(box.mode("other.jpg"), 0600u);

  fs::create_symlink(box.dir() / "victim", box.dir() / "link.jpg");
  set_mode_if_same_file((box.dir() / "link.jpg").c_str(), idOf(box.dir() / "victim"));
  EXPECT_EQ(box.mode("victim"), 0600u) << "a symlink at the name is never followed";

  set_mode_if_same_file((box.dir() / "renamed.jpg").c_str(), photo);
  EXPECT_EQ(box.mode("renamed.jpg"), 0644u);
}

}  // namespace
