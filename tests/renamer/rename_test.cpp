// The renamer's steps called directly: target names at the counter's limits,
// and the rename and mode steps with the file system changing under them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "photonym.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::Sandbox;
using photonymtest::slurp;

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
    ::testing::Values(
        TargetCase{"RootPrefix", "/x.jpg", 0, "/" + kStamp + "-001.jpg", 1},
        TargetCase{"Digits", "dir/IMG_0042.JPG", 5, "dir/" + kStamp + "-042.jpg", 5},
        TargetCase{"Thousandth", "a.jpg", 999, kStamp + "-1000.jpg", 1000},
        TargetCase{"TenThousandth", "a.jpg", 9999, kStamp + "-10000.jpg", 10000},
        TargetCase{"LongestPrefix", k374.substr(1) + "/a.jpg", 0, k374.substr(1) + "/" + kStamp + "-001.jpg", 1},
        TargetCase{"PrefixOneTooLong", k374 + "/a.jpg", 0, "", 1},
        // Four and five digits still fit with the longest prefix; six do not.
        TargetCase{"FiveDigitsLongestPrefix", k374.substr(1) + "/a.jpg", 99998,
                   k374.substr(1) + "/" + kStamp + "-99999.jpg", 99999},
        TargetCase{"SixDigitsLongestPrefix", k374.substr(1) + "/a.jpg", 99999, "", 100000},
        TargetCase{"SixDigitsShortPrefix", "a.jpg", 99999, kStamp + "-100000.jpg", 100000},
        TargetCase{"LargestCounter", k374.substr(1) + "/a.jpg", INT_MAX - 1, "", INT_MAX}),
    [](const auto& p) { return std::string(p.param.name); });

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

// The target appears after the existence test and before the rename: the
// rename refuses, and both files keep their bytes.
TEST(RenameNoReplace, RefusesATargetThatAppearedInBetween) {
  Sandbox box;
  box.write("a.jpg", "photo");
  box.write("t.jpg", "newcomer");
  fs::path a = box.dir() / "a.jpg", t = box.dir() / "t.jpg";
  for (auto rename : {&rename_no_replace, &link_then_unlink}) {
    errno = 0;
    EXPECT_EQ(rename(a.c_str(), t.c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(slurp(a), "photo");
    EXPECT_EQ(slurp(t), "newcomer");
  }
  fs::create_symlink("nowhere", box.dir() / "dangling.jpg");
  fs::path d = box.dir() / "dangling.jpg";
  EXPECT_EQ(rename_no_replace(a.c_str(), d.c_str()), -1);
  EXPECT_EQ(link_then_unlink(a.c_str(), d.c_str()), -1);
  EXPECT_TRUE(fs::is_symlink(d));
}

TEST(RenameNoReplace, MovesTheFileWhenTheNameIsFree) {
  Sandbox box;
  box.write("a.jpg", "photo");
  box.write("b.jpg", "other");
  fs::path a = box.dir() / "a.jpg", b = box.dir() / "b.jpg";
  ASSERT_EQ(rename_no_replace(a.c_str(), (box.dir() / "n1.jpg").c_str()), 0);
  ASSERT_EQ(link_then_unlink(b.c_str(), (box.dir() / "n2.jpg").c_str()), 0);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(slurp(box.dir() / "n1.jpg"), "photo");
  EXPECT_EQ(slurp(box.dir() / "n2.jpg"), "other");
}

FileId idOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0);
  return {st.st_dev, st.st_ino, st.st_mode, true};
}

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
