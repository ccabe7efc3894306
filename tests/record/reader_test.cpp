// The record read back: each kind of line, names raw and quoted, and the
// lines that photonym never writes.
#include <gtest/gtest.h>

#include <string>

#include "record/reader.h"
#include "support/test_names.h"

namespace {

using Kind = RecordLine::Kind;

struct LineCase {
  const char* name;
  std::string line;
  Kind kind;
  std::string old_name, new_name;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ReadLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, GivesItsKindAndNames) {
  const LineCase& c = GetParam();
  RecordLine read = read_record_line(c.line);
  EXPECT_EQ(read.kind, c.kind);
  if (c.kind == Kind::kRenamed || c.kind == Kind::kPrintOnly) {
    EXPECT_EQ(read.old_name, c.old_name);
  }
  if (c.kind == Kind::kRenamed || c.kind == Kind::kPrintOnly || c.kind == Kind::kTaken) {
    EXPECT_EQ(read.new_name, c.new_name);
  }
}

const std::string kNew = "2013-05-12_1422-042.jpg";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLine,
    ::testing::Values(
        LineCase{"Renamed", "IMG_0042.JPG-> " + kNew, Kind::kRenamed, "IMG_0042.JPG", kNew},
        LineCase{"PrintOnly", "IMG_0042.JPG : " + kNew, Kind::kPrintOnly, "IMG_0042.JPG", kNew},
        LineCase{"InADirectory", "d/e/IMG_0042.JPG-> d/e/" + kNew, Kind::kRenamed, "d/e/IMG_0042.JPG", "d/e/" + kNew},
        LineCase{"SpacesAndUtf8", "caf\xC3\xA9 au lait.jpg-> " + kNew, Kind::kRenamed, "caf\xC3\xA9 au lait.jpg", kNew},
        LineCase{"QuotedOld", R"("a -> b\n.jpg"-> )" + kNew, Kind::kRenamed, "a -> b\n.jpg", kNew},
        LineCase{"QuotedBoth", R"("d\033/a.jpg"-> "d\033/)" + kNew + "\"", Kind::kRenamed, "d\033/a.jpg",
                 "d\033/" + kNew},
        LineCase{"QuotedPrintOnly", R"("x : y.jpg" : )" + kNew, Kind::kPrintOnly, "x : y.jpg", kNew},
        LineCase{"Taken", "ERROR: file " + kNew + " already exists", Kind::kTaken, "", kNew},
        LineCase{"TakenQuoted", R"(ERROR: file "d\n/)" + kNew + "\" already exists", Kind::kTaken, "", "d\n/" + kNew},
        LineCase{"RenameError", "rename error: Permission denied", Kind::kRenameError, "", ""},
        LineCase{"Ignore", R"(IGNORE: not .jpg, "a -> b.txt")", Kind::kOther, "", ""},
        LineCase{"IgnoreOfTheUndo", "IGNORE: line 3 does not parse, renamed.log", Kind::kOther, "", ""},
        LineCase{"TooLong", "ERROR: path too long, x.jpg", Kind::kOther, "", ""},
        LineCase{"Warning", "WARNING: the rename took effect, though the file system answered: Input/output error",
                 Kind::kOther, "", ""},
        LineCase{"OutputFailed", "ERROR: can not write to standard output: No space left on device", Kind::kOther, "",
                 ""},
        // What photonym never writes.
        LineCase{"Empty", "", Kind::kUnreadable, "", ""},
        LineCase{"NoSeparator", "IMG_0042.JPG " + kNew, Kind::kUnreadable, "", ""},
        LineCase{"NoOldName", "-> " + kNew, Kind::kUnreadable, "", ""},
        LineCase{"NoNewName", "IMG_0042.JPG-> ", Kind::kUnreadable, "", ""},
        LineCase{"RawNameThatWouldBeQuoted", "a.jpg-> b -> " + kNew, Kind::kUnreadable, "", ""},
        LineCase{"RawControlByte", "a\tb.jpg-> " + kNew, Kind::kUnreadable, "", ""},
        LineCase{"RawNotUtf8", "\xFF.jpg-> " + kNew, Kind::kUnreadable, "", ""},
        LineCase{"QuoteNotClosed", R"("a.jpg-> )" + kNew, Kind::kUnreadable, "", ""},
        LineCase{"TextAfterTheQuotedNew", R"(a.jpg-> ")" + kNew + "\"x", Kind::kUnreadable, "", ""},
        LineCase{"QuotedNameWithANul", R"("a\000.jpg"-> )" + kNew, Kind::kUnreadable, "", ""},
        LineCase{"QuotedOldWithoutSeparator", R"("a.jpg")" + kNew, Kind::kUnreadable, "", ""},
        LineCase{"TakenWithABadName", "ERROR: file \"x already exists", Kind::kUnreadable, "", ""},
        LineCase{"CarriageReturnAtTheEnd", "IMG_0042.JPG-> " + kNew + "\r", Kind::kUnreadable, "", ""}),
    exiftest::CaseName());

}  // namespace
