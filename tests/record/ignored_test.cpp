// The lines that tell why a file is passed over, one for each reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "record/ignored.h"
#include "support/test_names.h"

namespace {

struct LineCase {
  const char* name;
  Ignored why;
  std::string detail;
  std::string line;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class IgnoredLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(IgnoredLine, NamesThePath) {
  const LineCase& c = GetParam();
  ::testing::internal::CaptureStdout();
  print_ignored(c.why, "d/f.jpg", c.detail);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoredLine,
    ::testing::Values(LineCase{"NotJpg", Ignored::kNotJpg, "", "IGNORE: not .jpg, d/f.jpg\n"},
                      LineCase{"CannotOpen", Ignored::kCannotOpen, "", "IGNORE: can not open file d/f.jpg\n"},
                      LineCase{"CannotRead", Ignored::kCannotRead, "", "IGNORE: can't read file  d/f.jpg\n"},
                      LineCase{"NotJpeg", Ignored::kNotJpeg, "", "IGNORE: data is not a jpg file, d/f.jpg\n"},
                      LineCase{"NoExif", Ignored::kNoExif, "", "IGNORE: no exif information found, d/f.jpg\n"},
                      LineCase{"ByteOrder", Ignored::kByteOrder, "", "IGNORE: unknown byte alignment, d/f.jpg\n"},
                      LineCase{"Corrupt", Ignored::kCorrupt, "", "IGNORE: exif data corrupted, d/f.jpg\n"},
                      LineCase{"ParseError", Ignored::kParseError, "-7",
                               "IGNORE: Error parsing EXIF: code -7, d/f.jpg\n"},
                      LineCase{"NoDate", Ignored::kNoDate, "", "IGNORE: no date information for d/f.jpg\n"},
                      LineCase{"UnsupportedDate", Ignored::kUnsupportedDate, "2013/05/12 14:22:33",
                               "IGNORE: unsupported exif date format 2013/05/12 14:22:33, d/f.jpg\n"}),
    exiftest::CaseName());

}  // namespace
