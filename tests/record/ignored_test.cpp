// The lines that tell why a file, or a record or a line of one, is passed
// over: one for each reason of both programs.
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
    ::testing::Values(
        LineCase{"NotJpg", Ignored::kNotJpg, "", "IGNORE: not .jpg, d/f.jpg\n"},
        LineCase{"CannotOpen", Ignored::kCannotOpen, "", "IGNORE: can not open file d/f.jpg\n"},
        LineCase{"CannotRead", Ignored::kCannotRead, "", "IGNORE: can't read file  d/f.jpg\n"},
        LineCase{"NotJpeg", Ignored::kNotJpeg, "", "IGNORE: data is not a jpg file, d/f.jpg\n"},
        LineCase{"NoExif", Ignored::kNoExif, "", "IGNORE: no exif information found, d/f.jpg\n"},
        LineCase{"ByteOrder", Ignored::kByteOrder, "", "IGNORE: unknown byte alignment, d/f.jpg\n"},
        LineCase{"Corrupt", Ignored::kCorrupt, "", "IGNORE: exif data corrupted, d/f.jpg\n"},
        LineCase{"ParseError", Ignored::kParseError, "-7", "IGNORE: Error parsing EXIF: code -7, d/f.jpg\n"},
        LineCase{"NoDate", Ignored::kNoDate, "", "IGNORE: no date information for d/f.jpg\n"},
        LineCase{"UnsupportedDate", Ignored::kUnsupportedDate, "2013/05/12 14:22:33",
                 "IGNORE: unsupported exif date format 2013/05/12 14:22:33, d/f.jpg\n"},
        // photonym-undo's, where the name is a record's or a line's.
        LineCase{"CannotOpenRecord", Ignored::kCannotOpenRecord, "", "IGNORE: can not open record d/f.jpg\n"},
        LineCase{"CannotReadRecord", Ignored::kCannotReadRecord, "", "IGNORE: can't read record d/f.jpg\n"},
        LineCase{"NotARecord", Ignored::kNotARecord, "", "IGNORE: not a record, d/f.jpg\n"},
        LineCase{"NoRename", Ignored::kNoRename, "", "IGNORE: no rename in record d/f.jpg\n"},
        LineCase{"NamesElsewhere", Ignored::kNamesElsewhere, "",
                 "IGNORE: none of its names is here; they are relative to the folder photonym ran in, "
                 "d/f.jpg\n"},
        LineCase{"LineDoesNotParse", Ignored::kLineDoesNotParse, "12", "IGNORE: line 12 does not parse, d/f.jpg\n"},
        LineCase{"NotOneDirectory", Ignored::kNotOneDirectory, "", "IGNORE: names in different directories, d/f.jpg\n"},
        LineCase{"NoDateName", Ignored::kNoDateName, "", "IGNORE: neither name is a date name, d/f.jpg\n"},
        LineCase{"NoLongerThere", Ignored::kNoLongerThere, "", "IGNORE: no longer there, d/f.jpg\n"},
        LineCase{"NotRenamedInThatRun", Ignored::kNotRenamedInThatRun, "",
                 "IGNORE: not renamed in that run, d/f.jpg\n"},
        LineCase{"DanglingLink", Ignored::kDanglingLink, "", "IGNORE: a dangling symbolic link, d/f.jpg\n"},
        LineCase{"Directory", Ignored::kDirectory, "", "IGNORE: a directory, d/f.jpg\n"},
        LineCase{"OtherMinute", Ignored::kOtherMinute, "",
                 "IGNORE: its Exif date is not the minute of its name, d/f.jpg\n"},
        LineCase{"SidecarAlone", Ignored::kSidecarAlone, "",
                 "IGNORE: a sidecar without its photo's line; give photonym's record of the photo before this one, "
                 "d/f.jpg\n"}),
    exiftest::CaseName());

}  // namespace
