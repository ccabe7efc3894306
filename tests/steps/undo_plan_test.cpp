// What photonym-undo takes back from a record: every rename its refusal does
// not follow, the last first, each with the date stamps of its line's date
// names; and the lines it cannot take back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "steps/target_name.h"
#include "steps/undo_plan.h"
#include "support/test_names.h"

namespace {

// A step as the tests write it: why it cannot be taken back, if at all.
struct Want {
  Ignored why;
  std::string from, to;
  std::vector<std::string> stamps;
  std::size_t line = 0;  // for a line that does not parse
};

struct PlanCase {
  const char* name;
  std::vector<std::string> records;
  std::vector<Want> steps;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class Plan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plan, TakesBackWhatWasRenamedLastFirst) {
  const PlanCase& c = GetParam();
  std::vector<Record> records;
  for (std::size_t k = 0; k < c.records.size(); ++k) records.push_back({"r" + std::to_string(k), c.records[k]});
  UndoPlan plan = plan_undo(records);
  const std::vector<UndoStep>& steps = plan.steps;
  ASSERT_EQ(steps.size(), c.steps.size());
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    EXPECT_EQ(steps[k].why, c.steps[k].why);
    if (c.steps[k].why == Ignored::kLineDoesNotParse) {
      EXPECT_EQ(steps[k].line, c.steps[k].line);
      continue;
    }
    EXPECT_EQ(steps[k].from, c.steps[k].from);
    EXPECT_EQ(steps[k].to, c.steps[k].to);
    if (c.steps[k].why != Ignored::kNone) continue;
    std::vector<std::string> stamps;
    for (const char* name : {steps[k].from, steps[k].to})
      if (!date_name_stamp(name).empty()) stamps.emplace_back(date_name_stamp(name));
    EXPECT_EQ(stamps, c.steps[k].stamps);
  }
}

const std::string kA = "2013-05-12_1422-042.jpg", kB = "2014-07-19_1803-001.jpg";
const std::string kStampA = "2013-05-12_1422", kStampB = "2014-07-19_1803";

INSTANTIATE_TEST_SUITE_P(
    Cases, Plan,
    ::testing::Values(
        PlanCase{"LastFirst",
                 {"IMG_0042.JPG-> " + kA + "\nholiday.jpg-> " + kB + "\n"},
                 {{Ignored::kNone, kB, "holiday.jpg", {kStampB}}, {Ignored::kNone, kA, "IMG_0042.JPG", {kStampA}}}},
        PlanCase{"SeveralRecordsAsOne",
                 {"IMG_0042.JPG-> " + kA + "\n", "holiday.jpg-> " + kB + "\n"},
                 {{Ignored::kNone, kB, "holiday.jpg", {kStampB}}, {Ignored::kNone, kA, "IMG_0042.JPG", {kStampA}}}},
        PlanCase{"TakenIsPassedOver",
                 {"IMG_0042.JPG-> " + kA + "\nERROR: file " + kA + " already exists\nholiday.jpg-> " + kB + "\n"},
                 {{Ignored::kNone, kB, "holiday.jpg", {kStampB}}}},
        PlanCase{
            "ARenameErrorInALogOfBothStreams", {"IMG_0042.JPG-> " + kA + "\nrename error: Permission denied\n"}, {}},
        PlanCase{
            "ARefusalInTheNextRecord", {"IMG_0042.JPG-> " + kA + "\n", "ERROR: file " + kA + " already exists\n"}, {}},
        // The refusal of another name than the line's: no run writes the
        // two, and neither is taken back.
        PlanCase{"TakenNamesAnotherFile",
                 {"IMG_0042.JPG-> " + kA + "\nERROR: file " + kB + " already exists\n"},
                 {{Ignored::kLineDoesNotParse, "", "", {}, 2}, {Ignored::kLineDoesNotParse, "", "", {}, 1}}},
        PlanCase{"TakenNamesAnotherFileInTheNextRecord",
                 {"IMG_0042.JPG-> " + kA + "\n", "ERROR: file " + kB + " already exists\n"},
                 {{Ignored::kLineDoesNotParse, "", "", {}, 1}, {Ignored::kLineDoesNotParse, "", "", {}, 1}}},
        // A refusal refuses the file's line right before it, and no other.
        PlanCase{"ARefusalAfterNoFilesLine",
                 {"ERROR: file " + kA + " already exists\nIGNORE: not .jpg, x.txt\nrename error: Permission denied\n"},
                 {{Ignored::kLineDoesNotParse, "", "", {}, 3}, {Ignored::kLineDoesNotParse, "", "", {}, 1}}},
        PlanCase{"ASecondRefusal",
                 {"IMG_0042.JPG-> " + kA + "\nERROR: file " + kA + " already exists\nERROR: file " + kA +
                  " already exists\n"},
                 {{Ignored::kLineDoesNotParse, "", "", {}, 3}}},
        // The record of an undo with -p tells the taken names it would meet;
        // nothing renames there, so that no rename error follows its lines.
        PlanCase{"APrintOnlyLineAndItsRefusal",
                 {kA + " : IMG_0042.JPG\nERROR: file IMG_0042.JPG already exists\n"}, {}},
        PlanCase{"APrintOnlyLineAndTheRefusalOfAnother",
                 {kA + " : IMG_0042.JPG\nERROR: file " + kA + " already exists\n"},
                 {{Ignored::kLineDoesNotParse, "", "", {}, 2}, {Ignored::kLineDoesNotParse, "", "", {}, 1}}},
        PlanCase{"APrintOnlyLineAndARenameError",
                 {"IMG_0042.JPG : " + kA + "\nrename error: Permission denied\n"},
                 {{Ignored::kLineDoesNotParse, "", "", {}, 2}, {Ignored::kLineDoesNotParse, "", "", {}, 1}}},
        PlanCase{"AWarningIsNoRefusal",
                 {"IMG_0042.JPG-> " + kA +
                  "\nWARNING: the rename took effect, though the file system answered: Input/output error\n"},
                 {{Ignored::kNone, kA, "IMG_0042.JPG", {kStampA}}}},
        // A rename under way when a file system went away may have been
        // made; the run's last word on it refuses no line.
        PlanCase{"AFileSystemThatWentAwayRefusesNothing",
                 {"IMG_0042.JPG-> " + kA +
                  "\nWARNING: it is not known whether the rename took effect: Software caused connection abort\n"
                  "holiday.jpg-> " +
                  kB + "\nERROR: a file system went away during the run: Software caused connection abort\n"},
                 {{Ignored::kNone, kB, "holiday.jpg", {kStampB}}, {Ignored::kNone, kA, "IMG_0042.JPG", {kStampA}}}},
        PlanCase{"OtherLinesPassedOver",
                 {"IGNORE: not .jpg, notes.txt\nIMG_0042.JPG : " + kA +
                  "\nERROR: path too long, x.jpg\nIGNORE: no longer there, " + kB + "\n"},
                 {}},
        // A second run's photo that has its name already, between renames.
        PlanCase{"AlreadyNamedPassedOver",
                 {"IGNORE: already named, " + kA + "\nholiday.jpg-> " + kB + "\n"},
                 {{Ignored::kNone, kB, "holiday.jpg", {kStampB}}}},
        PlanCase{"AnUndosOwnRecord", {kA + "-> IMG_0042.JPG\n"}, {{Ignored::kNone, "IMG_0042.JPG", kA, {kStampA}}}},
        PlanCase{"BothNamesDateNames", {kA + "-> " + kB + "\n"}, {{Ignored::kNone, kB, kA, {kStampB, kStampA}}}},
        PlanCase{"Unreadable",
                 {"IMG_0042.JPG-> " + kA + "\nsomething else\nholiday.jpg-> " + kB + "\n"},
                 {{Ignored::kNone, kB, "holiday.jpg", {kStampB}},
                  {Ignored::kLineDoesNotParse, "", "", {}, 2},
                  {Ignored::kNone, kA, "IMG_0042.JPG", {kStampA}}}},
        // A last line without its newline is read, and one cut short names
        // no date name.
        PlanCase{
            "ALastLineCutShort",
            {"IMG_0042.JPG-> " + kA + "\nholiday.jpg-> 2014-07-"},
            {{Ignored::kNoDateName, "2014-07-", "holiday.jpg", {}}, {Ignored::kNone, kA, "IMG_0042.JPG", {kStampA}}}},
        PlanCase{"ALastLineWithoutItsNewline",
                 {"IMG_0042.JPG-> " + kA + "\nholiday.jpg-> " + kB},
                 {{Ignored::kNone, kB, "holiday.jpg", {kStampB}}, {Ignored::kNone, kA, "IMG_0042.JPG", {kStampA}}}},
        // As an editor saves a record: a byte order mark, CR LF, blank lines.
        PlanCase{"AsAnEditorSavesIt",
                 {"\xEF\xBB\xBFIMG_0042.JPG-> " + kA + "\r\n\r\n\nholiday.jpg-> " + kB + "\r\n\r\n"},
                 {{Ignored::kNone, kB, "holiday.jpg", {kStampB}}, {Ignored::kNone, kA, "IMG_0042.JPG", {kStampA}}}},
        PlanCase{
            "ARefusalAfterABlankLine", {"IMG_0042.JPG-> " + kA + "\n\nERROR: file " + kA + " already exists\n"}, {}},
        // No name that photonym renames ends otherwise.
        PlanCase{"AnOldNameNotJpg",
                 {".hidden-> " + kA + "\nIMG_0042.txt-> " + kB + "\n"},
                 {{Ignored::kNotJpg, kB, "IMG_0042.txt", {}}, {Ignored::kNotJpg, kA, ".hidden", {}}}},
        // A companion's line is taken back with its photo's, in the records
        // given; alone, or beside another photo's, it is refused.
        PlanCase{"ACompanionWithItsPhoto",
                 {"IMG_0042.JPG-> " + kA + "\n", "IMG_0042.CR2-> 2013-05-12_1422-042.CR2\n"
                  "IMG_0042.JPG.xmp-> 2013-05-12_1422-042.jpg.xmp\n"},
                 {{Ignored::kNone, "2013-05-12_1422-042.jpg.xmp", "IMG_0042.JPG.xmp", {}},
                  {Ignored::kNone, "2013-05-12_1422-042.CR2", "IMG_0042.CR2", {}},
                  {Ignored::kNone, kA, "IMG_0042.JPG", {kStampA}}}},
        PlanCase{"ACompanionAlone",
                 {"IMG_0042.CR2-> 2013-05-12_1422-042.CR2\n"},
                 {{Ignored::kSidecarAlone, "2013-05-12_1422-042.CR2", "IMG_0042.CR2", {}}}},
        PlanCase{"ACompanionBesideAnotherPhoto",
                 {"IMG_0043.JPG-> 2013-05-12_1422-043.jpg\nIMG_0042.CR2-> 2013-05-12_1422-042.CR2\n"
                  "img_0043.cr2-> 2013-05-12_1422-043.cr2\n"},
                 {{Ignored::kSidecarAlone, "2013-05-12_1422-043.cr2", "img_0043.cr2", {}},
                  {Ignored::kSidecarAlone, "2013-05-12_1422-042.CR2", "IMG_0042.CR2", {}},
                  {Ignored::kNone, "2013-05-12_1422-043.jpg", "IMG_0043.JPG", {"2013-05-12_1422"}}}},
        PlanCase{"ACompanionInAnotherDirectory",
                 {"d/IMG_0042.JPG-> d/" + kA + "\nIMG_0042.CR2-> 2013-05-12_1422-042.CR2\n"},
                 {{Ignored::kSidecarAlone, "2013-05-12_1422-042.CR2", "IMG_0042.CR2", {}},
                  {Ignored::kNone, "d/" + kA, "d/IMG_0042.JPG", {kStampA}}}},
        PlanCase{"NotOneDirectory",
                 {"a/IMG_0042.JPG-> b/" + kA + "\n../IMG_0042.JPG-> " + kA + "\n"},
                 {{Ignored::kNotOneDirectory, kA, "../IMG_0042.JPG", {}},
                  {Ignored::kNotOneDirectory, "b/" + kA, "a/IMG_0042.JPG", {}}}},
        // A backslash ends a directory part where no '/' does: a part on one
        // side only is a line no run writes, though POSIX finds both names
        // in one folder.
        PlanCase{"ABackslashDirectoryPartOnOneSide",
                 {"sub\\IMG_0042.JPG-> " + kA + "\nIMG_0042.JPG-> sub\\" + kB + "\n"},
                 {{Ignored::kNotOneDirectory, "sub\\" + kB, "IMG_0042.JPG", {}},
                  {Ignored::kNotOneDirectory, kA, "sub\\IMG_0042.JPG", {}}}},
        PlanCase{"ABackslashDirectoryPartOnBothSides",
                 {"sub\\IMG_0042.JPG-> sub\\" + kA + "\n"},
                 {{Ignored::kNone, "sub\\" + kA, "sub\\IMG_0042.JPG", {kStampA}}}},
        PlanCase{"NoDateName", {"a.jpg-> b.jpg\n"}, {{Ignored::kNoDateName, "b.jpg", "a.jpg", {}}}}),
    exiftest::CaseName());

// How many renames that took effect each record names: a record of a second
// run over renamed photos names none.
TEST(Plan, CountsTheRenamesOfEachRecord) {
  std::vector<Record> records = {{"first", "IMG_0042.JPG-> " + kA + "\nholiday.jpg-> " + kB + "\n"},
                                 {"second", kA + "-> " + kA + "\nERROR: file " + kA + " already exists\n"},
                                 {"empty", ""}};
  EXPECT_EQ(plan_undo(records).renames, (std::vector<std::size_t>{2, 0, 0}));
}

TEST(InOneDirectory, TheSameDirectoryAndAFileThere) {
  EXPECT_TRUE(in_one_directory("x.jpg", "y.jpg"));
  EXPECT_TRUE(in_one_directory("d/e/x.jpg", "d/e/y.jpg"));
  EXPECT_TRUE(in_one_directory("/x.jpg", "/y.jpg"));
  EXPECT_FALSE(in_one_directory("d/x.jpg", "e/y.jpg"));
  EXPECT_FALSE(in_one_directory("d/x.jpg", "d/e/y.jpg"));
  EXPECT_FALSE(in_one_directory("d/x.jpg", "y.jpg"));
  EXPECT_FALSE(in_one_directory("d/x.jpg", "d/"));
  EXPECT_FALSE(in_one_directory("d/x.jpg", "d/.."));
  EXPECT_FALSE(in_one_directory("d/x.jpg", "d/."));
  EXPECT_FALSE(in_one_directory("x.jpg", ".."));
  // The directory parts as written, byte for byte.
  EXPECT_TRUE(in_one_directory("sub\\x.jpg", "sub\\y.jpg"));
  EXPECT_FALSE(in_one_directory("sub\\x.jpg", "y.jpg"));
  EXPECT_FALSE(in_one_directory("x.jpg", "sub\\y.jpg"));
  EXPECT_FALSE(in_one_directory("d\\x.jpg", "e\\y.jpg"));
}

}  // namespace
