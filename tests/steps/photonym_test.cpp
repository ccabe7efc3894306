// The line that each status of the Exif reader gives a photo: its reason,
// and for a status the reader does not name, its code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "exif.h"
#include "steps/photonym.h"
#include "support/test_names.h"

namespace {

struct StatusCase {
  const char* name;
  int status;
  Ignored why;
  std::string line;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class IgnoredLine : public ::testing::TestWithParam<StatusCase> {};

TEST_P(IgnoredLine, ForEachStatus) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(ignored_for_status(c.status), c.why);
  ::testing::internal::CaptureStdout();
  print_no_stamp(ignored_for_status(c.status), "d/f.jpg", c.status, "");
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoredLine,
    ::testing::Values(
        StatusCase{"NotJpeg", EXIF_ERR_NOT_JPEG, Ignored::kNotJpeg, "IGNORE: data is not a jpg file, d/f.jpg\n"},
        StatusCase{"NotFound", EXIF_ERR_NOT_FOUND, Ignored::kNoExif, "IGNORE: no exif information found, d/f.jpg\n"},
        StatusCase{"ByteOrder", EXIF_ERR_BYTE_ORDER, Ignored::kByteOrder, "IGNORE: unknown byte alignment, d/f.jpg\n"},
        StatusCase{"Corrupt", EXIF_ERR_CORRUPT, Ignored::kCorrupt, "IGNORE: exif data corrupted, d/f.jpg\n"},
        StatusCase{"ACodeAfterThem", 1986, Ignored::kParseError, "IGNORE: Error parsing EXIF: code 1986, d/f.jpg\n"},
        StatusCase{"ANegativeCode", -1, Ignored::kParseError, "IGNORE: Error parsing EXIF: code -1, d/f.jpg\n"}),
    exiftest::CaseName());

}  // namespace
