// The one rule for the directory part of a name, where the system finds the
// file a name names, and the bytes that a new name may hold.
#include <gtest/gtest.h>

#include <string>

#include "platform/names.h"
#include "support/test_names.h"

namespace {

struct NameCase {
  const char* name;
  std::string path;
  std::string directory_part;  // what a new name keeps
  std::string directory;       // what the system opens; "" the current one
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class DirectoryPart : public ::testing::TestWithParam<NameCase> {};

TEST_P(DirectoryPart, AndWhereTheFileLies) {
  const NameCase& c = GetParam();
  std::size_t length = directory_part_length(c.path);
  EXPECT_EQ(c.path.substr(0, length), c.directory_part);
  Place place = where_it_lies(c.path);
  EXPECT_EQ(place.directory, c.directory);
  EXPECT_EQ(std::string(place.directory) + std::string(place.name), c.path);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Windows, DirectoryPart,
                         ::testing::Values(NameCase{"NoDirectory", "IMG_0042.JPG", "", ""},
                                           NameCase{"Backslash", "photos\\IMG_0042.JPG", "photos\\", "photos\\"},
                                           NameCase{"Slash", "photos/IMG_0042.JPG", "photos/", "photos/"},
                                           // The later of the two separators ends the directory.
                                           NameCase{"SlashThenBackslash", "a/b\\c.jpg", "a/b\\", "a/b\\"},
                                           NameCase{"BackslashThenSlash", "a\\b/c.jpg", "a\\b/", "a\\b/"},
                                           NameCase{"DriveRelative", "Z:IMG_0042.JPG", "Z:", "Z:"},
                                           NameCase{"DriveAndDirectory", "Z:photos\\IMG_0042.JPG", "Z:photos\\",
                                                    "Z:photos\\"},
                                           NameCase{"NoDriveLetter", "1:x.jpg", "", ""}),
                         exiftest::CaseName());

TEST(PathByte, WhatWindowsRefusesInAName) {
  for (char c : {'/', '\\', ':', '*', '?', '"', '<', '>', '|'})
    EXPECT_TRUE(is_path_byte(static_cast<unsigned char>(c)));
  for (char c : {'\0', 'a', '-', '_'}) EXPECT_FALSE(is_path_byte(static_cast<unsigned char>(c)));
}
#else
INSTANTIATE_TEST_SUITE_P(
    Posix, DirectoryPart,
    ::testing::Values(NameCase{"NoDirectory", "IMG_0042.JPG", "", ""},
                      NameCase{"Relative", "photos/2013/IMG_0042.JPG", "photos/2013/", "photos/2013/"},
                      NameCase{"Root", "/x.jpg", "/", "/"}, NameCase{"DotDirectory", "./x.jpg", "./", "./"},
                      // Without '/', a backslash ends the directory part of
                      // the name; the file itself lies in the current
                      // directory, the backslash part of its own name.
                      NameCase{"Backslash", "back\\slash.jpg", "back\\", ""},
                      NameCase{"SlashDecides", "d/e\\f.jpg", "d/", "d/"},
                      NameCase{"DriveIsAName", "Z:IMG_0042.JPG", "", ""}),
    exiftest::CaseName());

TEST(PathByte, OnlyTheSlash) {
  EXPECT_TRUE(is_path_byte('/'));
  for (char c : {'\\', ':', '*', '?', '"', '<', '>', '|', '\0', 'a'})
    EXPECT_FALSE(is_path_byte(static_cast<unsigned char>(c)));
}
#endif

// A byte may stand in a new file name where it is no path byte and where a
// name that holds it between two letters keeps no directory part: the rule
// of directory parts and the bytes that a new name may hold are one rule.
TEST(FileNameByte, IsNoneAtWhichADirectoryPartEnds) {
  for (int b = 1; b < 256; ++b) {
    auto byte = static_cast<unsigned char>(b);
    std::string name = std::string("a") + static_cast<char>(byte) + "b.jpg";
    bool ends_a_directory_part = directory_part_length(name) != 0;
    EXPECT_EQ(may_stand_in_a_file_name(byte), !is_path_byte(byte) && !ends_a_directory_part) << "byte " << b;
  }
  EXPECT_FALSE(may_stand_in_a_file_name('\\')) << "on every system";
  EXPECT_FALSE(may_stand_in_a_file_name('/'));
  EXPECT_TRUE(may_stand_in_a_file_name('-'));
}

}  // namespace
