// Target names at the counter's limits, and the name test.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "steps/photonym.h"
#include "steps/target_name.h"
#include "support/test_names.h"

namespace {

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

// The date names photonym gives, recognised by their last component.
TEST(DateName, IsWhatPhotonymGives) {
  EXPECT_EQ(date_name_stamp("2013-05-12_1422-042.jpg"), "2013-05-12_1422");
  EXPECT_EQ(date_name_stamp("d/e/1999-12-31_2359-001.jpg"), "1999-12-31_2359");
  EXPECT_EQ(date_name_stamp("a\\2013-05-12_1422-1000.jpg"), "2013-05-12_1422") << "a four-digit counter";
  EXPECT_EQ(date_name_stamp("20ab-cd-ef_ghij-001.jpg"), "20ab-cd-ef_ghij") << "letters pass, as in the stamp";
  EXPECT_EQ(date_name_stamp("20\xC3\xA9-05-12_1422-001.jpg"), "20\xC3\xA9-05-12_1422");
  for (const char* not_one :
       {"IMG_0042.JPG", "2013-05-12_1422-042.JPG", "2013-05-12_1422-42.jpg", "2013-05-12_1422-04x.jpg",
        "2113-05-12_1422-042.jpg", "2013:05:12_1422-042.jpg", "2013-05-12 1422-042.jpg", "2013-05-12_1422_042.jpg",
        "2013-05-12_1422-042.jpg/x.jpg", "2013-05-12_14\n2-042.jpg",
        "2013-05-12_1\xFF"
        "2-042.jpg",
        "2013-05-12_-> x-042.jpg", "2013-05-12_1422.jpg", "2013-05-\xD8\x9C_1422-042.jpg", ""}) {
    EXPECT_EQ(date_name_stamp(not_one), "") << not_one;
  }
}

}  // namespace
