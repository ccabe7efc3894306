// The record read back: each kind of line, names raw and quoted, and the
// lines that photonym never writes; a record's lines as editors save them;
// and a file that cannot be a record, read no further.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "quoting.h"
#include "record/names.h"
#include "record/reader.h"
#include "support/pipes.h"
#include "support/sandbox.h"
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
  std::string line = c.line;
  RecordLine read = read_record_line(line);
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
        LineCase{"CarriageReturnAtTheEnd", "IMG_0042.JPG-> " + kNew + "\r", Kind::kUnreadable, "", ""},
        // Inside quotes, what the record writes escaped is never raw.
        LineCase{"RawNulInQuotes", std::string("\"IMG_0042.JPG\0zz\"-> ", 21) + kNew, Kind::kUnreadable, "", ""},
        LineCase{"RawEscapeByteInQuotes", "\"a\x1b[2J.jpg\"-> " + kNew, Kind::kUnreadable, "", ""},
        LineCase{"RawNotUtf8InQuotes", "\"a\xFF.jpg\"-> " + kNew, Kind::kUnreadable, "", ""},
        LineCase{"RawLineSeparatorInQuotes", "\"a\xE2\x80\xA8.jpg\"-> " + kNew, Kind::kUnreadable, "", ""},
        LineCase{"RawRightToLeftOverrideInQuotes", "\"a\xE2\x80\xAE.jpg\"-> " + kNew, Kind::kUnreadable, "", ""},
        LineCase{"EscapedLineSeparator", R"("a\342\200\250.jpg"-> )" + kNew, Kind::kRenamed, "a\xE2\x80\xA8.jpg", kNew},
        LineCase{"RawInvisibleOutOfQuotes", "a\xE2\x80\x8B.jpg-> " + kNew, Kind::kUnreadable, "", ""},
        // Names in forms that no writer gives them, though they read back to names.
        LineCase{"QuotesNeitherNameNeeds", R"("IMG_0042.JPG"-> ")" + kNew + "\"", Kind::kUnreadable, "", ""},
        LineCase{"QuotesTheOldNameNeedsNot", R"("IMG_0042.JPG"-> )" + kNew, Kind::kUnreadable, "", ""},
        LineCase{"QuotesTheNewNameNeedsNot", R"(IMG_0042.JPG-> ")" + kNew + "\"", Kind::kUnreadable, "", ""},
        LineCase{"QuotesAPrintOnlyNameNeedsNot", R"("IMG_0042.JPG" : )" + kNew, Kind::kUnreadable, "", ""},
        LineCase{"QuotesATakenNameNeedsNot", R"(ERROR: file ")" + kNew + R"(" already exists)", Kind::kUnreadable, "",
                 ""},
        LineCase{"ASlashAsAnOctalEscape", R"("sub\057IMG_0042.JPG"-> "sub\057)" + kNew + "\"", Kind::kUnreadable, "",
                 ""},
        LineCase{"ATabAsAnOctalEscape", R"("a\011b.jpg"-> )" + kNew, Kind::kUnreadable, "", ""},
        LineCase{"Utf8ThatShowsEscaped", R"("caf\303\251\n.jpg"-> )" + kNew, Kind::kUnreadable, "", ""},
        LineCase{"ABlankAsAnOctalEscape", R"("\040x.jpg"-> )" + kNew, Kind::kUnreadable, "", ""},
        // As versions before 1.2 wrote them: a raw name that begins with a blank.
        LineCase{"RawLeadingBlank", " x.jpg-> " + kNew, Kind::kRenamed, " x.jpg", kNew},
        LineCase{"QuotedLeadingBlank", R"(" x.jpg"-> )" + kNew, Kind::kRenamed, " x.jpg", kNew}),
    exiftest::CaseName());

// The names of a line are read in the line's own text: each ends in a NUL
// there, so that the text serves as the names it holds.
TEST(ReadLine, EachNameEndsInANulInTheLine) {
  std::string line = R"("a\nb.jpg"-> )" + kNew;
  RecordLine read = read_record_line(line);
  ASSERT_EQ(read.kind, Kind::kRenamed);
  EXPECT_EQ(read.old_name.data()[read.old_name.size()], '\0');
  EXPECT_EQ(read.new_name.data()[read.new_name.size()], '\0');
  EXPECT_EQ(std::string(read.old_name.data()), "a\nb.jpg");
  EXPECT_EQ(std::string(read.new_name.data()), kNew);
}

// A record's lines, as editors save them.
struct TextCase {
  const char* name;
  std::string text;
  std::vector<std::pair<std::size_t, std::string>> renamed;  // line number, old name, of each rename read
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ReadRecord : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadRecord, AsEditorsSaveIt) {
  const TextCase& c = GetParam();
  std::string text = c.text;
  RecordReader reader(text);
  std::vector<std::pair<std::size_t, std::string>> renamed;
  for (RecordLine line; reader.next(line);)
    if (line.kind == Kind::kRenamed) renamed.emplace_back(reader.line_number(), std::string(line.old_name));
  EXPECT_EQ(renamed, c.renamed);
}

const std::string kA = "a.jpg-> " + kNew, kB = "b.jpg-> " + kNew;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRecord,
    ::testing::Values(TextCase{"AsPhotonymWritesIt", kA + "\n" + kB + "\n", {{1, "a.jpg"}, {2, "b.jpg"}}},
                      TextCase{"Empty", "", {}}, TextCase{"AByteOrderMark", "\xEF\xBB\xBF" + kA + "\n", {{1, "a.jpg"}}},
                      TextCase{"CrLf", kA + "\r\n" + kB + "\r\n", {{1, "a.jpg"}, {2, "b.jpg"}}},
                      TextCase{"NoNewlineAfterTheLast", kA + "\n" + kB, {{1, "a.jpg"}, {2, "b.jpg"}}},
                      TextCase{"BlankLinesCounted", "\n" + kA + "\n\r\n\n" + kB + "\n\n", {{2, "a.jpg"}, {5, "b.jpg"}}},
                      // A mark inside the text is no editor's: the name holds it raw.
                      TextCase{"AMarkLater", kA + "\n\xEF\xBB\xBF" + kB + "\n", {{1, "a.jpg"}}}),
    exiftest::CaseName());

// A file whose bytes cannot be a record is read no further: a NUL byte
// outside quotes, or a line longer than any record holds. The scan that
// tells so knows a quoted name as the writer quotes it: a NUL after an
// escaped quote is still inside the name (and its line's own fault), one
// after an escaped backslash and the closing quote is not.
struct FileCase {
  const char* name;
  std::string bytes;
  RecordText read;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class ReadRecordBytes : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReadRecordBytes, WhatCannotBeARecord) {
  const FileCase& c = GetParam();
  photonymtest::Sandbox box;
  std::ofstream(box.dir() / "r", std::ios::binary) << c.bytes;
  std::string text;
  EXPECT_EQ(read_record((box.dir() / "r").c_str(), 1000, text), c.read);
}

const std::string kNul(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRecordBytes,
    ::testing::Values(
        FileCase{"ARecord", kA + "\n", RecordText::kRead},
        FileCase{"Nuls", std::string(4096, '\0'), RecordText::kNotARecord},
        FileCase{"ANulInALine", kA + "\nx" + kNul + "y\n", RecordText::kNotARecord},
        FileCase{"ANulInQuotes", "\"a" + kNul + "b.jpg\"-> " + kNew + "\n", RecordText::kRead},
        FileCase{"ANulAfterAnEscapedQuote", "\"a\\\"" + kNul + "b.jpg\"-> " + kNew + "\n", RecordText::kRead},
        FileCase{"ANulAfterAnEscapedBackslash", "\"a\\\\\"" + kNul + "-> " + kNew + "\n", RecordText::kNotARecord},
        FileCase{"TheLongestLine", std::string(1000, 'a') + "\n", RecordText::kRead},
        FileCase{"ALineTooLong", std::string(1001, 'a') + "\n", RecordText::kNotARecord}),
    exiftest::CaseName());

// Each byte that the writer escapes by a letter, in a quoted name with a
// NUL after it: the NUL stands inside the name for the scan.
TEST(ReadRecordScan, KnowsEachEscapeOfTheWriter) {
  photonymtest::Sandbox box;
  for (const LetterEscape& escape : kLetterEscapes) {
    // A control byte first, which no name shows raw: the name is quoted.
    std::string name = std::string("\x01") + escape.byte + "b.jpg";
    Shown shown(name);
    std::string quoted(shown.text());
    ASSERT_EQ(quoted.front(), kQuote) << name;
    quoted.insert(quoted.size() - 1, kNul);
    std::ofstream(box.dir() / "r", std::ios::binary) << quoted << "-> " << kNew << "\n";
    std::string text;
    EXPECT_EQ(read_record((box.dir() / "r").c_str(), 1000, text), RecordText::kRead) << quoted;
  }
}

TEST(ReadRecordFile, ThatIsNotThere) {
  photonymtest::Sandbox box;
  std::string text;
  EXPECT_EQ(read_record((box.dir() / "missing").c_str(), 1000, text), RecordText::kCannotOpen);
}

// Standard input, or a pipe, is read as it comes, and no further than a
// byte that tells it is no record: an endless stream ends there.
TEST(ReadRecordFile, APipeReadAsItComes) {
  if (const char* why = photonymtest::noNamesForDescriptors()) GTEST_SKIP() << why;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string record;
  for (int k = 0; k < 50000; ++k) record += kA + "\n";
  std::thread writer = photonymtest::feedPipe(fds[1], record);
  std::string text;
  EXPECT_EQ(read_record(("/dev/fd/" + std::to_string(fds[0])).c_str(), 1000, text), RecordText::kRead);
  close(fds[0]);
  writer.join();
  EXPECT_EQ(text, record);
  EXPECT_EQ(read_record("/dev/zero", 1000, text), RecordText::kNotARecord);
}

}  // namespace
