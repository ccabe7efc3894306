// The date stamp from a record's date fields: the first field of 16
// characters or more by preference, its layout, the bytes that may stand in
// a file name, and the stamp.
#include <gtest/gtest.h>

#include <string>

#include "exif.h"
#include "steps/date_stamp.h"
#include "support/test_names.h"

namespace {

struct StampCase {
  const char* name;
  std::string original, digitized, modified;  // DateTimeOriginal, DateTimeDigitized, DateTime
  Ignored why;
  std::string stamp;  // the stamp, or the chosen date text when it is refused
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class DateStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(DateStamp, FromTheFirstLongEnoughField) {
  const StampCase& c = GetParam();
  EXIFInfo info;
  info.DateTimeOriginal = c.original;
  info.DateTimeDigitized = c.digitized;
  info.DateTime = c.modified;
  std::string stamp = "unchanged";
  EXPECT_EQ(make_date_stamp(info, stamp), c.why);
  if (c.why != Ignored::kNoDate) {
    EXPECT_EQ(stamp, c.stamp);
  }
}

const std::string kDate = std::string("2013:05:12 14:22:33\0", 20);

INSTANTIATE_TEST_SUITE_P(
    Cases, DateStamp,
    ::testing::Values(
        StampCase{"Original", kDate, "", "", Ignored::kNone, "2013-05-12_1422"},
        StampCase{"DigitizedWhenOriginalIsShort", "2013:05:12 14:2", kDate, "", Ignored::kNone, "2013-05-12_1422"},
        StampCase{"ModifiedLast", "", "", "2011:10:08 16:45", Ignored::kNone, "2011-10-08_1645"},
        StampCase{"NoneLongEnough", "2013:05:12 14:2", "2013:05:12", "", Ignored::kNoDate, ""},
        // The choice rests on the length alone: a bad text is not replaced by the next.
        StampCase{"BadOriginalIsNotReplaced", "0000:00:00 00:00:00", kDate, kDate, Ignored::kUnsupportedDate,
                  "0000:00:00 00:00:00"},
        StampCase{"LastCentury", "1999:12:31 23:59:59", "", "", Ignored::kNone, "1999-12-31_2359"},
        StampCase{"NextCentury", "2113:05:12 14:22:33", "", "", Ignored::kUnsupportedDate, "2113:05:12 14:22:33"},
        StampCase{"WrongSeparator", "2013-05:12 14:22:33", "", "", Ignored::kUnsupportedDate, "2013-05:12 14:22:33"},
        StampCase{"LettersPass", "20ab:cd:ef gh:ij:kl", "", "", Ignored::kNone, "20ab-cd-ef_ghij"},
        StampCase{"SlashInTheHour", "2013:05:12 1/:22:33", "", "", Ignored::kUnsupportedDate, "2013:05:12 1/:22:33"},
        StampCase{"NulInTheMinutes", std::string("2013:05:12 14:2\0:33", 19), "", "", Ignored::kUnsupportedDate,
                  std::string("2013:05:12 14:2\0:33", 19)},
        StampCase{"EscapeInTheDay", "2013:05:1\x1b 14:22:33", "", "", Ignored::kUnsupportedDate,
                  "2013:05:1\x1b 14:22:33"},
        StampCase{"DelInTheYear", "201\x7f:05:12 14:22:33", "", "", Ignored::kUnsupportedDate,
                  "201\x7f:05:12 14:22:33"},
        StampCase{"ControlByteInTheSeconds", "2013:05:12 14:22:\n3", "", "", Ignored::kNone, "2013-05-12_1422"},
        // Well-formed UTF-8 passes; what the record would quote does not, nor a
        // backslash, which would end the directory part of a name without '/'.
        StampCase{"Utf8Passes", "20\xC3\xA9:05:12 14:22:33", "", "", Ignored::kNone, "20\xC3\xA9-05-12_1422"},
        StampCase{"AByteNotUtf8",
                  "2013:05:12 \x9b"
                  "3:1m",
                  "", "", Ignored::kUnsupportedDate,
                  "2013:05:12 \x9b"
                  "3:1m"},
        StampCase{"Utf8CutBySeparator", "202\xC3:05:12 14:22:33", "", "", Ignored::kUnsupportedDate,
                  "202\xC3:05:12 14:22:33"},
        StampCase{"C1Control", "2013:05:12 14:\xC2\x9B:33", "", "", Ignored::kUnsupportedDate,
                  "2013:05:12 14:\xC2\x9B:33"},
        // U+061C, the Arabic letter mark, a control of the bidirectional
        // order: no new name holds one.
        StampCase{"BidirectionalControl", "2013:05:\xD8\x9C 14:22:33", "", "", Ignored::kUnsupportedDate,
                  "2013:05:\xD8\x9C 14:22:33"},
        StampCase{"ASeparatorInTheStamp", "2013:05:12 ->: x", "", "", Ignored::kUnsupportedDate, "2013:05:12 ->: x"},
        StampCase{"SpacedColonInTheStamp", "2013:05:12  :: x", "", "", Ignored::kUnsupportedDate, "2013:05:12  :: x"},
        StampCase{"Backslash", "2013:05:12 1\\:22:33", "", "", Ignored::kUnsupportedDate, "2013:05:12 1\\:22:33"}),
    exiftest::CaseName());

}  // namespace
