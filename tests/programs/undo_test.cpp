// photonym-undo end to end: a run of photonym and then photonym-undo on its
// record gives back every name with the same bytes and leaves nothing else;
// a rename that did not happen is not taken back; every line it cannot take
// back gets its own line, and no file is replaced or leaves its directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::kPhoto;
using photonymtest::Launch;
using photonymtest::Outcome;
using photonymtest::Sandbox;

using photonymtest::kOther;

// Writes the record beside the folder; photonym-undo, run in the folder,
// reads it as ../record.log.
void keepRecord(const Sandbox& box, const std::string& text) {
  std::ofstream(box.root() / "record.log", std::ios::binary) << text;
}

// What -p prints where the run printed `run`: each "old-> new" as "old : new".
std::string asPrintOnly(std::string run) {
  for (std::size_t at; (at = run.find("-> ")) != std::string::npos;) run.replace(at, 3, " : ");
  return run;
}

struct TripCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::vector<std::string> args;  // photonym's
  std::string undone;             // what photonym-undo prints
  // What changes between the two runs, if anything, and what the folder
  // holds after the undo when it is not what it held before the run.
  std::function<void(const Sandbox&)> between = {};
  std::map<std::string, std::string> after = {};
};

void PrintTo(const TripCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(RoundTrip, GivesBackEveryName) {
  const TripCase& c = GetParam();
  Sandbox box;
  for (const auto& [name, bytes] : c.files) box.write(name, bytes);
  auto before = box.listing();
  Outcome renamed = box.run(c.args);
  ASSERT_EQ(renamed.status, 0);
  keepRecord(box, renamed.out);
  if (c.between) c.between(box);
  Outcome undone = box.undo({"../record.log"});
  EXPECT_EQ(undone.out, c.undone);
  EXPECT_EQ(undone.err, "");
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(box.listing(), c.after.empty() ? before : c.after);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTrip,
    ::testing::Values(
        TripCase{"LastFirst",
                 {{"IMG_0042.JPG", kPhoto}, {"DSC.jpg", kOther}, {"notes.jpg", "text"}, {"d/holiday.jpg", kPhoto}},
                 {"IMG_0042.JPG", "notes.jpg", "DSC.jpg", "d/holiday.jpg", "readme.txt"},
                 "d/2013-05-12_1422-002.jpg-> d/holiday.jpg\n"
                 "2014-07-19_1803-001.jpg-> DSC.jpg\n"
                 "2013-05-12_1422-042.jpg-> IMG_0042.JPG\n"},
        // Each is written quoted in both records, and read back to its bytes.
        TripCase{"HostileNames",
                 {{"a-> b.jpg", kPhoto}, {"a : b.jpg", kPhoto}, {"a, b.jpg", kPhoto}, {"x\ny.jpg", kPhoto},
                  {"\x1b[31mred.jpg", kPhoto}, {"C\x9b" "31mRED.jpg", kPhoto}, {"caf\xC3.jpg", kPhoto},
                  {"\"q\".jpg", kPhoto}, {"IGNORE: x.jpg", kPhoto}, {"e\x1b/f.jpg", kPhoto}},
                 {"a-> b.jpg", "a : b.jpg", "a, b.jpg", "x\ny.jpg", "\x1b[31mred.jpg", "C\x9b" "31mRED.jpg",
                  "caf\xC3.jpg", "\"q\".jpg", "IGNORE: x.jpg", "e\x1b/f.jpg"},
                 "\"e\\033/2013-05-12_1422-010.jpg\"-> \"e\\033/f.jpg\"\n"
                 "2013-05-12_1422-009.jpg-> \"IGNORE: x.jpg\"\n"
                 "2013-05-12_1422-008.jpg-> \"\\\"q\\\".jpg\"\n"
                 "2013-05-12_1422-007.jpg-> \"caf\\303.jpg\"\n"
                 "2013-05-12_1422-006.jpg-> \"C\\23331mRED.jpg\"\n"
                 "2013-05-12_1422-005.jpg-> \"\\033[31mred.jpg\"\n"
                 "2013-05-12_1422-004.jpg-> \"x\\ny.jpg\"\n"
                 "2013-05-12_1422-003.jpg-> \"a, b.jpg\"\n"
                 "2013-05-12_1422-002.jpg-> \"a : b.jpg\"\n"
                 "2013-05-12_1422-001.jpg-> \"a-> b.jpg\"\n"},
        // A name that a rename frees and a later one takes: given back last first.
        TripCase{"Chain",
                 {{"x/2013-05-12_1422-001.jpg", kOther}, {"x/DSC.jpg", kPhoto}},
                 {"x/2013-05-12_1422-001.jpg", "x/DSC.jpg"},
                 "x/2013-05-12_1422-001.jpg-> x/DSC.jpg\n"
                 "x/2014-07-19_1803-001.jpg-> x/2013-05-12_1422-001.jpg\n"},
        // The third argument is the new name of the first: its rename was
        // refused, and is not taken back.
        TripCase{"AnArgumentThatIsTheNewNameOfAnEarlierOne",
                 {{"IMG_0001.jpg", kPhoto}, {"b.jpg", kOther}},
                 {"IMG_0001.jpg", "b.jpg", "2013-05-12_1422-001.jpg"},
                 "2014-07-19_1803-001.jpg-> b.jpg\n2013-05-12_1422-001.jpg-> IMG_0001.jpg\n"},
        TripCase{"TheSamePhotoTwice",
                 {{"IMG_0001.jpg", kPhoto}},
                 {"IMG_0001.jpg", "IMG_0001.jpg"},
                 "2013-05-12_1422-001.jpg-> IMG_0001.jpg\n"},
        TripCase{"ANameTakenAtUndoTime",
                 {{"IMG_0042.JPG", kPhoto}, {"DSC.jpg", kOther}},
                 {"IMG_0042.JPG", "DSC.jpg"},
                 "2014-07-19_1803-001.jpg-> DSC.jpg\n"
                 "2013-05-12_1422-042.jpg-> IMG_0042.JPG\nERROR: file IMG_0042.JPG already exists\n",
                 [](const Sandbox& b) { b.write("IMG_0042.JPG", "a newcomer"); },
                 {{"IMG_0042.JPG", "a newcomer"}, {"2013-05-12_1422-042.jpg", kPhoto}, {"DSC.jpg", kOther}}},
        TripCase{"ANewNameNoLongerThere",
                 {{"IMG_0042.JPG", kPhoto}, {"DSC.jpg", kOther}},
                 {"IMG_0042.JPG", "DSC.jpg"},
                 "IGNORE: no longer there, 2014-07-19_1803-001.jpg\n2013-05-12_1422-042.jpg-> IMG_0042.JPG\n",
                 [](const Sandbox& b) { fs::rename(b.dir() / "2014-07-19_1803-001.jpg", b.dir() / "kept.jpg"); },
                 {{"IMG_0042.JPG", kPhoto}, {"kept.jpg", kOther}}},
        // Another file at the new name: a photo whose Exif date is of another
        // minute than the name's, and a file that is no photo at all.
        TripCase{"NotThePhotoThatWasRenamed",
                 {{"IMG_0042.JPG", kPhoto}, {"IMG_0043.JPG", kPhoto}},
                 {"IMG_0042.JPG", "IMG_0043.JPG"},
                 "IGNORE: data is not a jpg file, 2013-05-12_1422-043.jpg\n"
                 "IGNORE: its Exif date is not the minute of its name, 2013-05-12_1422-042.jpg\n",
                 [](const Sandbox& b) {
                   b.write("2013-05-12_1422-042.jpg", kOther);
                   b.write("2013-05-12_1422-043.jpg", "not a photo");
                 },
                 {{"2013-05-12_1422-042.jpg", kOther}, {"2013-05-12_1422-043.jpg", "not a photo"}}},
        // A second run over renamed photos, with a new one among them: only
        // the new one's rename is taken back.
        TripCase{"PhotosAlreadyNamed",
                 {{"2013-05-12_1422-005.jpg", kPhoto}, {"IMG_0006.jpg", kOther}},
                 {"2013-05-12_1422-005.jpg", "IMG_0006.jpg"},
                 "2014-07-19_1803-006.jpg-> IMG_0006.jpg\n"},
        TripCase{"PhotosAllAlreadyNamed",
                 {{"2013-05-12_1422-005.jpg", kPhoto}},
                 {"2013-05-12_1422-005.jpg"},
                 "IGNORE: no rename in record ../record.log\n"},
        TripCase{"ARunThatChangedNothing",
                 {{"IMG_0042.JPG", kPhoto}},
                 {"-p", "IMG_0042.JPG", "notes.txt"},
                 "IGNORE: no rename in record ../record.log\n"}),
    exiftest::CaseName());
// clang-format on

// The undo of an undo gives photonym's names again; the mode photonym gave is
// not put back, since the record does not hold it.
TEST(Undo, OfAnUndoAndTheMode) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto, fs::perms(0600));
  box.write("d/DSC.jpg", kOther);
  Outcome renamed = box.run({"IMG_0042.JPG", "d/DSC.jpg"});
  auto named = box.listing();
  keepRecord(box, renamed.out);
  Outcome undone = box.undo({"../record.log"});
  EXPECT_EQ(box.mode("IMG_0042.JPG"), 0644u);
  std::ofstream(box.root() / "undo.log", std::ios::binary) << undone.out;
  Outcome redone = box.undo({"../undo.log"});
  EXPECT_EQ(redone.out, "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\nd/DSC.jpg-> d/2014-07-19_1803-001.jpg\n");
  EXPECT_EQ(redone.status, 0);
  EXPECT_EQ(box.listing(), named);
}

TEST(Undo, PrintOnlyChangesNothing) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  box.write("DSC.jpg", kOther);
  keepRecord(box, box.run({"IMG_0042.JPG", "DSC.jpg"}).out);
  auto named = box.listing();
  Outcome shown = box.undo({"-p", "../record.log"});
  EXPECT_EQ(shown.out, "2014-07-19_1803-001.jpg : DSC.jpg\n2013-05-12_1422-042.jpg : IMG_0042.JPG\n");
  EXPECT_EQ(box.listing(), named);
}

// Several records are one, in the order given; a record on standard input;
// one that cannot be opened gets its line.
TEST(Undo, SeveralRecordsAndStandardInput) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  box.write("DSC.jpg", kOther);
  std::string first = box.run({"IMG_0042.JPG"}).out, second = box.run({"DSC.jpg"}).out;
  std::ofstream(box.root() / "first.log", std::ios::binary) << first;
  std::ofstream(box.root() / "second.log", std::ios::binary) << second;
  Outcome shown = box.undo({"-p", "../first.log", "../missing.log", "../second.log"});
  EXPECT_EQ(shown.out,
            "IGNORE: can not open record ../missing.log\n"
            "2014-07-19_1803-001.jpg : DSC.jpg\n2013-05-12_1422-042.jpg : IMG_0042.JPG\n");
  EXPECT_EQ(shown.status, 1) << "a record named that cannot be read";
  Launch how;
  how.inFd = open((box.root() / "second.log").c_str(), O_RDONLY | O_CLOEXEC);
  Outcome fromInput = box.undo({}, how);
  close(how.inFd);
  EXPECT_EQ(fromInput.out, "2014-07-19_1803-001.jpg-> DSC.jpg\n");
}

// A record that someone else wrote leaves every file as it is: no file is
// replaced, none leaves its directory, and each line that cannot be taken
// back says why.
TEST(Undo, ARecordWrittenByAnother) {
  Sandbox box;
  box.write("sub/2013-05-12_1422-042.jpg", kPhoto);
  box.write("2013-05-12_1422-042.jpg", kPhoto);
  box.write("2013-05-12_1422-043.jpg", kPhoto);
  box.write("victim.jpg", "somebody's");
  box.write("a.jpg", kPhoto);
  keepRecord(box,
             "../outside.jpg-> 2013-05-12_1422-042.jpg\n"  // out of the folder
             "sub/x.jpg-> 2013-05-12_1422-043.jpg\n"       // into another directory
             "victim.jpg-> 2013-05-12_1422-042.jpg\n"      // over a file there
             "b.jpg-> a.jpg\n"                             // no date name
             "sub/..-> sub/2013-05-12_1422-042.jpg\n"      // a directory, not a file
             "no separator at all\n"                       // no line of photonym's
             "2013-05-12_1422-042.jpg-> /tmp/x.jpg\n"      // out of the folder
             "cut short-> 2013-05-");                      // the last line, without its newline
  auto before = box.listing();
  Outcome undone = box.undo({"../record.log"});
  EXPECT_EQ(undone.out,
            "IGNORE: not .jpg, cut short\n"
            "IGNORE: names in different directories, /tmp/x.jpg\n"
            "IGNORE: line 6 does not parse, ../record.log\n"
            "IGNORE: names in different directories, sub/2013-05-12_1422-042.jpg\n"
            "IGNORE: neither name is a date name, a.jpg\n"
            "2013-05-12_1422-042.jpg-> victim.jpg\nERROR: file victim.jpg already exists\n"
            "IGNORE: names in different directories, 2013-05-12_1422-043.jpg\n"
            "IGNORE: names in different directories, 2013-05-12_1422-042.jpg\n");
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(box.listing(), before);
}

// A run killed part way: its record names every file it renamed, and the
// undo gives each its name back; the photos the run never reached keep theirs.
TEST(Undo, TheRecordOfARunKilledPartWay) {
  Sandbox box;
  std::vector<std::string> names = box.write_numbered(400, kPhoto);
  auto before = box.listing();
  auto [record, status] = photonymtest::runKilledPartWay(box.dir(), names);
  EXPECT_EQ(status, 128 + SIGKILL);
  ASSERT_NE(box.listing(), before) << "the run renamed some";
  keepRecord(box, record);
  Outcome undone = box.undo({"../record.log"});
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(box.listing(), before);
}

// In a log of both streams, a rename that failed is followed by its rename
// error and is not taken back. Run as nobody, for whom a directory of mode
// 0555 refuses the rename.
TEST(Undo, ALogOfBothStreams) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  box.write("ro/IMG_0043.JPG", kPhoto);
  box.write("DSC.jpg", kOther);
  fs::create_symlink("nowhere", box.dir() / "2014-07-19_1803-001.jpg");
  fs::permissions(box.dir() / "ro", fs::perms(0555));
  box.handOver();
  Launch how;
  how.errToOut = true;
  Outcome renamed;
  if (Sandbox::asRoot()) {
    how.uid = Sandbox::kNobody;
    how.program = box.root() / "photonym";
  }
  renamed = box.run({"IMG_0042.JPG", "ro/IMG_0043.JPG", "DSC.jpg"}, how);
  ASSERT_EQ(renamed.out,
            "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\n"
            "ro/IMG_0043.JPG-> ro/2013-05-12_1422-043.jpg\nrename error: Permission denied\n"
            "DSC.jpg-> 2014-07-19_1803-001.jpg\nERROR: file 2014-07-19_1803-001.jpg already exists\n");
  keepRecord(box, renamed.out);
  Outcome undone = box.undo({"../record.log"}, {}, true);
  fs::permissions(box.dir() / "ro", fs::perms(0755));
  EXPECT_EQ(undone.out, "2013-05-12_1422-042.jpg-> IMG_0042.JPG\n");
  EXPECT_EQ(undone.err, "");
  EXPECT_TRUE(fs::exists(box.dir() / "IMG_0042.JPG"));
}

TEST(UndoOutput, AFailedWriteEndsTheRun) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  keepRecord(box, box.run({"IMG_0042.JPG"}).out);
  Launch how;
  how.out = "/dev/full";
  Outcome r = box.undo({"../record.log"}, how);
  EXPECT_EQ(r.err, "ERROR: can not write to standard output: No space left on device\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::exists(box.dir() / "2013-05-12_1422-042.jpg")) << "nothing renamed that the record does not name";
}

}  // namespace

namespace {

// What photonym-undo finds, told for what it is: each row a record and a
// folder as they stand at the undo.
struct AnswerCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::string record;
  std::string undone;
  std::function<void(const Sandbox&)> make = {};
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, TellWhatItFound) {
  const AnswerCase& c = GetParam();
  Sandbox box;
  for (const auto& [name, bytes] : c.files) box.write(name, bytes);
  if (c.make) c.make(box);
  keepRecord(box, c.record);
  auto before = box.listing();
  Outcome undone = box.undo({"../record.log"});
  EXPECT_EQ(undone.out, c.undone);
  EXPECT_EQ(undone.err, "");
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(box.listing(), before) << "nothing is renamed";
}

const std::string kLine = "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Answers,
    ::testing::Values(
        // The record of a run whose renames all failed, kept without its
        // standard error (a read-only card): the photo is still at its old name.
        AnswerCase{"StillAtItsOldName", {{"IMG_0042.JPG", kPhoto}, {"DSC.jpg", kOther}},
                   kLine + "DSC.jpg-> 2014-07-19_1803-001.jpg\n",
                   "IGNORE: not renamed in that run, DSC.jpg\nIGNORE: not renamed in that run, IMG_0042.JPG\n"},
        AnswerCase{"ADanglingLinkAtTheNewName", {}, kLine,
                   "IGNORE: a dangling symbolic link, 2013-05-12_1422-042.jpg\n",
                   [](const Sandbox& b) { fs::create_symlink("nowhere", b.dir() / "2013-05-12_1422-042.jpg"); }},
        AnswerCase{"ADirectoryAtTheNewName", {}, kLine, "IGNORE: a directory, 2013-05-12_1422-042.jpg\n",
                   [](const Sandbox& b) { fs::create_directory(b.dir() / "2013-05-12_1422-042.jpg"); }},
        // Another photo of the same minute at the new name: a counter's
        // number is checked by its minute alone, and it is given the old name.
        AnswerCase{"OfAnotherMinute", {{"2013-05-12_1422-042.jpg", kOther}}, kLine,
                   "IGNORE: its Exif date is not the minute of its name, 2013-05-12_1422-042.jpg\n"},
        // The record of a second run over photos that have their new names.
        AnswerCase{"ARecordWithoutARename", {{"2013-05-12_1422-042.jpg", kPhoto}},
                   "2013-05-12_1422-042.jpg-> 2013-05-12_1422-042.jpg\n"
                   "ERROR: file 2013-05-12_1422-042.jpg already exists\n",
                   "IGNORE: no rename in record ../record.log\n"},
        // Names in a folder: the same answers, whether the folder is there
        // or not, or is a file.
        AnswerCase{"StillAtItsOldNameInAFolder", {{"trip/IMG_0042.JPG", kPhoto}},
                   "trip/IMG_0042.JPG-> trip/2013-05-12_1422-042.jpg\n",
                   "IGNORE: not renamed in that run, trip/IMG_0042.JPG\n"},
        AnswerCase{"TheFolderIsNotThere", {}, "trip/IMG_0042.JPG-> trip/2013-05-12_1422-042.jpg\n",
                   "IGNORE: no longer there, trip/2013-05-12_1422-042.jpg\n"
                   "IGNORE: none of its names is here; they are relative to the folder photonym ran in, "
                   "../record.log\n"},
        AnswerCase{"TheFolderIsAFile", {{"trip", kOther}}, "trip/IMG_0042.JPG-> trip/2013-05-12_1422-042.jpg\n",
                   "IGNORE: no longer there, trip/2013-05-12_1422-042.jpg\n"
                   "IGNORE: none of its names is here; they are relative to the folder photonym ran in, "
                   "../record.log\n"},
        // An undo run in another folder than photonym's: no name is there.
        AnswerCase{"NoNameOfTheRecordHere", {{"sub/2013-05-12_1422-042.jpg", kPhoto}},
                   kLine + "DSC.jpg-> 2014-07-19_1803-001.jpg\n",
                   "IGNORE: no longer there, 2014-07-19_1803-001.jpg\n"
                   "IGNORE: no longer there, 2013-05-12_1422-042.jpg\n"
                   "IGNORE: none of its names is here; they are relative to the folder photonym ran in, "
                   "../record.log\n"}),
    exiftest::CaseName());
// clang-format on

// Lines in forms that no run writes, each alone beside a photo at the date
// name it names: each gets its IGNORE line, and no photo is renamed.
class ForgedLine : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ForgedLine, RenamesNothing) {
  const AnswerCase& c = GetParam();
  Sandbox box;
  for (const auto& [name, bytes] : c.files) box.write(name, bytes);
  keepRecord(box, c.record);
  auto before = box.listing();
  Outcome undone = box.undo({"../record.log"});
  EXPECT_EQ(undone.out, c.undone);
  EXPECT_EQ(undone.err, "");
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(box.listing(), before) << "nothing is renamed";
  Outcome shown = box.undo({"-p", "../record.log"});
  EXPECT_EQ(shown.out, c.undone) << "-p tells the same";
}

const std::string kNoRename = "IGNORE: no rename in record ../record.log\n";
const std::string kLine1 = "IGNORE: line 1 does not parse, ../record.log\n";
const std::string kDated = "2013-05-12_1422-042.jpg";
const std::map<std::string, std::string> kAtItsDateName = {{kDated, kPhoto}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ForgedLine,
    ::testing::Values(
        // Names spelled otherwise than the record writes them, though they
        // read back to the names of the photo.
        AnswerCase{"ASlashAsAnOctalEscape", {{"sub/" + kDated, kPhoto}},
                   R"("sub\057IMG_0042.JPG"-> "sub\057)" + kDated + "\"\n", kNoRename + kLine1},
        AnswerCase{"TheOldNameOnlyWithASlashAsAnOctalEscape", {{"sub/" + kDated, kPhoto}},
                   R"("sub\057IMG_0042.JPG"-> sub/)" + kDated + "\n", kNoRename + kLine1},
        AnswerCase{"QuotesNeitherNameNeeds", kAtItsDateName,
                   R"("IMG_0042.JPG"-> ")" + kDated + "\"\n", kNoRename + kLine1},
        AnswerCase{"QuotesTheOldNameNeedsNot", kAtItsDateName,
                   R"("IMG_0042.JPG"-> )" + kDated + "\n", kNoRename + kLine1},
        AnswerCase{"QuotesTheNewNameNeedsNot", kAtItsDateName,
                   R"(IMG_0042.JPG-> ")" + kDated + "\"\n", kNoRename + kLine1},
        AnswerCase{"QuotesANameWithAQuoteInside", kAtItsDateName,
                   R"("say \"cheese\" 042.jpg"-> )" + kDated + "\n", kNoRename + kLine1},
        AnswerCase{"ATabAsAnOctalEscape", kAtItsDateName,
                   R"("IMG\0110042.JPG"-> )" + kDated + "\n", kNoRename + kLine1},
        AnswerCase{"Utf8ThatShowsEscaped", kAtItsDateName,
                   R"("caf\303\251\t042.jpg"-> )" + kDated + "\n", kNoRename + kLine1},
        AnswerCase{"ALeadingBlankAsAnOctalEscape", kAtItsDateName,
                   R"("\040IMG_0042.JPG"-> )" + kDated + "\n", kNoRename + kLine1},
        // Directory parts that differ as written: a backslash ends one where
        // no '/' does, and POSIX reads it as part of the name.
        AnswerCase{"ABackslashDirectoryPartOnTheOldNameOnly", kAtItsDateName,
                   "sub\\IMG_0042.JPG-> " + kDated + "\n",
                   "IGNORE: names in different directories, " + kDated + "\n"},
        AnswerCase{"ABackslashDirectoryPartOnTheNewNameOnly", {{"sub\\" + kDated, kPhoto}},
                   "IMG_0042.JPG-> sub\\" + kDated + "\n",
                   "IGNORE: names in different directories, sub\\" + kDated + "\n"},
        AnswerCase{"ADotDirectoryPartOnOneSide", kAtItsDateName, "./IMG_0042.JPG-> " + kDated + "\n",
                   "IGNORE: names in different directories, " + kDated + "\n"},
        // Refusals that refuse no line before them, or another's.
        AnswerCase{"TheRefusalOfAnotherFile", kAtItsDateName,
                   "IMG_0042.JPG-> " + kDated + "\nERROR: file IMG_0043.JPG already exists\n",
                   kNoRename + "IGNORE: line 2 does not parse, ../record.log\n" + kLine1},
        AnswerCase{"TheRefusalOfTheOldName", kAtItsDateName,
                   "IMG_0042.JPG-> " + kDated + "\nERROR: file IMG_0042.JPG already exists\n",
                   kNoRename + "IGNORE: line 2 does not parse, ../record.log\n" + kLine1},
        AnswerCase{"ARefusalAloneAtTheStart", kAtItsDateName, "ERROR: file " + kDated + " already exists\n",
                   kNoRename + kLine1},
        AnswerCase{"ARenameErrorAfterAnIgnoreLine", kAtItsDateName,
                   "IGNORE: not .jpg, notes.txt\nrename error: Permission denied\n",
                   kNoRename + "IGNORE: line 2 does not parse, ../record.log\n"}),
    exiftest::CaseName());
// clang-format on

// A record as an editor saves it is read as photonym wrote it: a byte order
// mark, CR LF line ends, blank lines and no newline after the last line.
TEST(EditedRecord, IsReadAsItWasWritten) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  box.write("DSC.jpg", kOther);
  auto before = box.listing();
  std::string record = box.run({"IMG_0042.JPG", "DSC.jpg"}).out;
  std::string edited = "\xEF\xBB\xBF";
  for (std::size_t at = 0, end; (end = record.find('\n', at)) != std::string::npos; at = end + 1)
    edited += record.substr(at, end - at) + "\r\n\r\n";
  edited.resize(edited.size() - 4);
  keepRecord(box, edited);
  Outcome undone = box.undo({"../record.log"});
  EXPECT_EQ(undone.out, "2014-07-19_1803-001.jpg-> DSC.jpg\n2013-05-12_1422-042.jpg-> IMG_0042.JPG\n");
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(box.listing(), before);
}

// A hand-written line that photonym never writes renames nothing: an old name
// that is no .jpg, a raw NUL or escape byte inside quotes.
TEST(EditedRecord, ALineNoRunWroteRenamesNothing) {
  Sandbox box;
  box.write("2013-05-12_1422-042.jpg", kPhoto);
  box.write("2014-07-19_1803-001.jpg", kOther);
  keepRecord(box, ".hidden-> 2013-05-12_1422-042.jpg\n" + std::string("\"IMG_0042.JPG\0zz\"-> ", 20) +
                      "2013-05-12_1422-042.jpg\n\"D\x1b[2JSC.jpg\"-> 2014-07-19_1803-001.jpg\n");
  auto before = box.listing();
  Outcome undone = box.undo({"../record.log"});
  EXPECT_EQ(undone.out,
            "IGNORE: line 3 does not parse, ../record.log\n"
            "IGNORE: line 2 does not parse, ../record.log\n"
            "IGNORE: not .jpg, .hidden\n");
  EXPECT_EQ(box.listing(), before);
}

// A file that cannot be a record is read no further, and makes the status
// 1: a file of zeros, endless ones on standard input, a line without end.
TEST(EndlessRecord, IsReadNoFurther) {
  Sandbox box;
  Outcome zeros = box.undo({"/dev/zero"});
  EXPECT_EQ(zeros.out, "IGNORE: not a record, /dev/zero\n");
  EXPECT_EQ(zeros.status, 1);

  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  std::atomic<bool> done{false};
  std::thread endless([&] {
    signal(SIGPIPE, SIG_IGN);
    std::string chunk(65536, '\0');
    while (!done && write(fds[1], chunk.data(), chunk.size()) > 0) {
    }
    close(fds[1]);
  });
  Launch how;
  how.inFd = fds[0];
  Outcome fromInput = box.undo({}, how);
  close(fds[0]);
  done = true;
  endless.join();
  EXPECT_EQ(fromInput.out, "IGNORE: not a record, standard input\n");
  EXPECT_EQ(fromInput.status, 1);

  std::ofstream(box.root() / "line.log", std::ios::binary) << std::string(8 * 1024 * 1024, 'a');
  Outcome line = box.undo({"../line.log"});
  EXPECT_EQ(line.out, "IGNORE: not a record, ../line.log\n");
  EXPECT_EQ(line.status, 1);
}

// Where standard input is a terminal and no record is named, nobody is about
// to type one: the help text, as photonym gives it without arguments.
// With -p, each step sees what the steps before it would have done: a record
// and the record of its undo, given together, print what they do.
TEST(Undo, PrintOnlyFollowsItsOwnSteps) {
  Sandbox box;
  box.write("x/2013-05-12_1422-001.jpg", kOther);
  box.write("x/DSC.jpg", kPhoto);
  box.write("IMG_0042.JPG", kPhoto);
  keepRecord(box, box.run({"x/2013-05-12_1422-001.jpg", "x/DSC.jpg", "IMG_0042.JPG"}).out);
  std::ofstream(box.root() / "undone.log", std::ios::binary) << box.undo({"../record.log"}).out;
  auto before = box.listing();
  Outcome shown = box.undo({"-p", "../record.log", "../undone.log"});
  EXPECT_EQ(box.listing(), before);
  Outcome done = box.undo({"../record.log", "../undone.log"});
  EXPECT_EQ(shown.out, asPrintOnly(done.out));
  // The undo's own record first, its last line first: the names photonym
  // gave come back, and then go again.
  EXPECT_EQ(done.out,
            "x/2013-05-12_1422-001.jpg-> x/2014-07-19_1803-001.jpg\n"
            "x/DSC.jpg-> x/2013-05-12_1422-001.jpg\n"
            "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\n"
            "2013-05-12_1422-042.jpg-> IMG_0042.JPG\n"
            "x/2013-05-12_1422-001.jpg-> x/DSC.jpg\n"
            "x/2014-07-19_1803-001.jpg-> x/2013-05-12_1422-001.jpg\n");
  EXPECT_EQ(box.listing(), before);
  // A name that is taken is told as the run would find it.
  box.write("2013-05-12_1422-042.jpg", "a newcomer");
  EXPECT_EQ(box.undo({"-p", "../undone.log"}).out,
            "x/2013-05-12_1422-001.jpg : x/2014-07-19_1803-001.jpg\n"
            "x/DSC.jpg : x/2013-05-12_1422-001.jpg\n"
            "IMG_0042.JPG : 2013-05-12_1422-042.jpg\n"
            "ERROR: file 2013-05-12_1422-042.jpg already exists\n");
}

// Two names of one file that differ as text ("./x/" and x through a link)
// are one name to -p: the name that the first step frees is free for the
// second, as in the real run.
TEST(Undo, PrintOnlyKnowsANameByTheFileItNames) {
  Sandbox box;
  box.write("x/2013-05-12_1422-042.jpg", kPhoto);
  box.write("x/2014-07-19_1803-001.jpg", kOther);
  fs::create_directory_symlink("x", box.dir() / "l");
  keepRecord(box, "./x/2014-07-19_1803-001.jpg-> ./x/2013-05-12_1422-042.jpg\nl/DSC.jpg-> l/2014-07-19_1803-001.jpg\n");
  auto before = box.listing();
  Outcome shown = box.undo({"-p", "../record.log"});
  EXPECT_EQ(box.listing(), before);
  Outcome done = box.undo({"../record.log"});
  EXPECT_EQ(done.out,
            "l/2014-07-19_1803-001.jpg-> l/DSC.jpg\n"
            "./x/2013-05-12_1422-042.jpg-> ./x/2014-07-19_1803-001.jpg\n");
  EXPECT_EQ(shown.out,
            "l/2014-07-19_1803-001.jpg : l/DSC.jpg\n"
            "./x/2013-05-12_1422-042.jpg : ./x/2014-07-19_1803-001.jpg\n");
}

// A symbolic link that a record renamed leads, for -p as for the run, where
// the earlier steps left its target: to the photo that a step gives its old
// name back, or to nothing once a step has moved the photo away. The link's
// text is relative to its own folder.
TEST(Undo, PrintOnlyFollowsALinkToANameItsStepsMove) {
  struct Case {
    const char* link_text;
    const char* done;
  } cases[] = {
      {"IMG_0042.JPG", "sub/2013-05-12_1422-042.jpg-> sub/IMG_0042.JPG\nsub/2013-05-12_1422-001.jpg-> sub/link.jpg\n"},
      {"2013-05-12_1422-042.jpg",
       "sub/2013-05-12_1422-042.jpg-> sub/IMG_0042.JPG\n"
       "IGNORE: a dangling symbolic link, sub/2013-05-12_1422-001.jpg\n"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.write("sub/2013-05-12_1422-042.jpg", kPhoto);
    fs::create_symlink(c.link_text, box.dir() / "sub/2013-05-12_1422-001.jpg");
    keepRecord(box, "sub/link.jpg-> sub/2013-05-12_1422-001.jpg\nsub/IMG_0042.JPG-> sub/2013-05-12_1422-042.jpg\n");
    Outcome shown = box.undo({"-p", "../record.log"});
    Outcome done = box.undo({"../record.log"});
    EXPECT_EQ(done.out, c.done) << c.link_text;
    EXPECT_EQ(shown.out, asPrintOnly(c.done)) << c.link_text;
  }
}

// Chains of symbolic links, and a link at a line's old name: -p follows
// each link through its own steps, to what they left at its target or to a
// name they did not touch, and prints what the run prints. Each row's
// folder is made, its record written (by photonym, or by hand), and then
// -p and the run are given the same folder.
struct LinkCase {
  const char* name;
  std::function<void(const Sandbox&)> make;
  std::vector<std::string> args;  // photonym's, which write the record; else `record`
  std::string record;
  std::string done;  // what the run prints
  std::function<void(const Sandbox&)> between = {};
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class PrintOnlyThroughLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(PrintOnlyThroughLinks, PrintsWhatTheRunPrints) {
  const LinkCase& c = GetParam();
  Sandbox box;
  c.make(box);
  keepRecord(box, c.args.empty() ? c.record : box.run(c.args).out);
  if (c.between) c.between(box);
  auto before = box.listing();
  Outcome shown = box.undo({"-p", "../record.log"});
  EXPECT_EQ(box.listing(), before) << "-p changes nothing";
  Outcome done = box.undo({"../record.log"});
  EXPECT_EQ(done.out, c.done);
  EXPECT_EQ(shown.out, asPrintOnly(done.out));
  EXPECT_EQ(shown.err, done.err);
}

void link(const Sandbox& box, const std::string& name, const std::string& text) {
  fs::create_symlink(text, box.dir() / name);
}

const std::string kDate42 = "2013-05-12_1422-042.jpg";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintOnlyThroughLinks,
    ::testing::Values(
        // The run renames a link to a link to a photo, and the photo: its
        // undo gives the photo its name back first, and then the chain leads
        // to it again.
        LinkCase{"ALinkToALinkToAPhotoTheRunRenamed",
                 [](const Sandbox& b) {
                   b.write("p_298.jpg", kOther);
                   link(b, "a.jpg", "p_298.jpg");
                   link(b, "b_810.jpg", "a.jpg");
                 },
                 {"b_810.jpg", "p_298.jpg"}, "",
                 "2014-07-19_1803-298.jpg-> p_298.jpg\n2014-07-19_1803-810.jpg-> b_810.jpg\n"},
        // The renamed link was moved back by hand: the photo it leads to,
        // given its name back first, is still at the link's old name.
        LinkCase{"ALinkAtTheOldName",
                 [](const Sandbox& b) {
                   b.write("p.jpg", kOther);
                   link(b, "l_250.jpg", "p.jpg");
                 },
                 {"l_250.jpg", "p.jpg"}, "",
                 "2014-07-19_1803-001.jpg-> p.jpg\nIGNORE: not renamed in that run, l_250.jpg\n",
                 [](const Sandbox& b) { fs::rename(b.dir() / "2014-07-19_1803-250.jpg", b.dir() / "l_250.jpg"); }},
        // A step moves the photo at the old name's link away first.
        LinkCase{"ALinkAtTheOldNameToAPhotoAStepMovesAway",
                 [](const Sandbox& b) {
                   b.write("p.jpg", kOther);
                   link(b, "l_250.jpg", "p.jpg");
                 },
                 {}, "l_250.jpg-> 2014-07-19_1803-250.jpg\n2014-07-19_1803-777.jpg-> p.jpg\n",
                 "p.jpg-> 2014-07-19_1803-777.jpg\nIGNORE: no longer there, 2014-07-19_1803-250.jpg\n"},
        // A chain to a photo that a step moves away first: it dangles.
        LinkCase{"AChainToAPhotoAStepMovesAway",
                 [](const Sandbox& b) {
                   b.write(kDate42, kPhoto);
                   link(b, "a.jpg", kDate42);
                   link(b, "2013-05-12_1422-001.jpg", "a.jpg");
                 },
                 {}, "x.jpg-> 2013-05-12_1422-001.jpg\nIMG_0042.JPG-> " + kDate42 + "\n",
                 kDate42 + "-> IMG_0042.JPG\nIGNORE: a dangling symbolic link, 2013-05-12_1422-001.jpg\n"},
        // A chain through a link that a step moved there, to the photo that
        // link leads to; and the same once a step has moved that photo away.
        LinkCase{"AChainThroughALinkAStepMoved",
                 [](const Sandbox& b) {
                   b.write(kDate42, kPhoto);
                   link(b, "2013-05-12_1422-002.jpg", kDate42);
                   link(b, "2013-05-12_1422-001.jpg", "m.jpg");
                 },
                 {}, "x.jpg-> 2013-05-12_1422-001.jpg\nm.jpg-> 2013-05-12_1422-002.jpg\n",
                 "2013-05-12_1422-002.jpg-> m.jpg\n2013-05-12_1422-001.jpg-> x.jpg\n"},
        LinkCase{"AChainThroughALinkAStepMovedToAPhotoAStepMovedAway",
                 [](const Sandbox& b) {
                   b.write(kDate42, kPhoto);
                   link(b, "2013-05-12_1422-002.jpg", kDate42);
                   link(b, "2013-05-12_1422-001.jpg", "m.jpg");
                 },
                 {}, "x.jpg-> 2013-05-12_1422-001.jpg\nIMG_0042.JPG-> " + kDate42 +
                     "\nm.jpg-> 2013-05-12_1422-002.jpg\n",
                 "2013-05-12_1422-002.jpg-> m.jpg\n" + kDate42 + "-> IMG_0042.JPG\n"
                 "IGNORE: a dangling symbolic link, 2013-05-12_1422-001.jpg\n"},
        // A chain whose end is in another folder, named through the link's own.
        LinkCase{"AChainIntoAFolder",
                 [](const Sandbox& b) {
                   b.write("sub/" + kDate42, kPhoto);
                   link(b, "sub/a.jpg", kDate42);
                   link(b, "2013-05-12_1422-001.jpg", "sub/a.jpg");
                 },
                 {}, "x.jpg-> 2013-05-12_1422-001.jpg\nsub/IMG_0042.JPG-> sub/" + kDate42 + "\n",
                 "sub/" + kDate42 + "-> sub/IMG_0042.JPG\n"
                 "IGNORE: a dangling symbolic link, 2013-05-12_1422-001.jpg\n"},
        // Links in a loop: the system follows no further, and neither does -p.
        LinkCase{"ALoop",
                 [](const Sandbox& b) {
                   b.write(kDate42, kPhoto);
                   link(b, "2013-05-12_1422-001.jpg", "a.jpg");
                   link(b, "a.jpg", "2013-05-12_1422-001.jpg");
                 },
                 {}, "x.jpg-> 2013-05-12_1422-001.jpg\nIMG_0042.JPG-> " + kDate42 + "\n",
                 kDate42 + "-> IMG_0042.JPG\nIGNORE: can not open file 2013-05-12_1422-001.jpg\n"}),
    exiftest::CaseName());
// clang-format on

// Random folders of photos and of links to them, to each other and to
// nothing, renamed by photonym, then a few of their entries moved by hand
// to free names of their folders: -p prints what the run prints on each.
TEST(PrintOnlyThroughLinks, RandomFolders) {
  std::mt19937 random(20270104);
  auto chance = [&](unsigned percent) { return random() % 100 < percent; };
  const std::vector<std::string> names = {"p_101.jpg", "q_202.jpg", "x.jpg", "y.jpg",
                                          "l_303.jpg", "m.jpg",     "sub/s_404.jpg", "sub/t.jpg"};
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Sandbox box;
    fs::create_directory(box.dir() / "sub");
    for (const std::string& name : names) {
      if (chance(30)) {
        box.write(name, chance(50) ? kPhoto : kOther);
      } else if (chance(85)) {
        fs::path at = box.dir() / name;
        fs::path to = (box.dir() / names[random() % names.size()]).lexically_relative(at.parent_path());
        fs::create_symlink(chance(10) ? fs::path("nowhere.jpg") : to, at);
      }
    }
    std::vector<std::string> args;
    for (const std::string& name : names)
      if (chance(70)) args.push_back(name);
    std::shuffle(args.begin(), args.end(), random);
    if (chance(30)) args.push_back(names[random() % names.size()]);
    keepRecord(box, box.run(args).out);
    for (unsigned moves = random() % 4; moves > 0; --moves) {
      std::vector<fs::path> entries;
      for (const auto& entry : fs::recursive_directory_iterator(box.dir()))
        if (!fs::is_directory(entry.symlink_status())) entries.push_back(entry.path());
      if (entries.empty()) break;
      fs::path from = entries[random() % entries.size()], to = box.dir() / names[random() % names.size()];
      if (from.parent_path() == to.parent_path() && !fs::exists(fs::symlink_status(to))) fs::rename(from, to);
    }
    Outcome shown = box.undo({"-p", "../record.log"});
    Outcome done = box.undo({"../record.log"});
    EXPECT_EQ(shown.out, asPrintOnly(done.out));
  }
}

// A record of half a million renames is held once: the undo runs in a data
// segment of twice its size and a few MiB more; and where memory runs out,
// the run ends with a clear line and status 1.
// AddressSanitizer and ThreadSanitizer reserve their shadow memory in
// private mappings, which the limit counts.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PHOTONYM_UNDER_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PHOTONYM_UNDER_SHADOW_MEMORY 1
#endif
#endif

TEST(LargeRecord, IsHeldOnce) {
#ifdef PHOTONYM_UNDER_SHADOW_MEMORY
  GTEST_SKIP() << "the sanitizer reserves more than any limit of the data segment";
#else
  Sandbox box;
  std::string record;
  char line[96];
  for (int k = 0; k < 500000; ++k) {
    std::snprintf(line, sizeof line, "holiday/DSC_%07d_family.jpg-> holiday/2013-05-12_1422-%06d.jpg\n", k, k);
    record += line;
  }
  keepRecord(box, record);
  Launch how;
  how.dataLimit = 2 * record.size() + 16 * 1024 * 1024;
  Outcome held = box.undo({"-p", "../record.log"}, how);
  EXPECT_EQ(held.status, 0) << held.err;
  EXPECT_EQ(held.err, "");
  EXPECT_EQ(std::count(held.out.begin(), held.out.end(), '\n'), 500001);

  how.dataLimit = record.size() / 2;
  Outcome short_of_memory = box.undo({"../record.log"}, how);
  EXPECT_EQ(short_of_memory.err, "ERROR: out of memory\n");
  EXPECT_EQ(short_of_memory.status, 1);
#endif
}

// A file that cannot be a record is told and passed over after its first
// bytes, whatever size it claims, and the records beside it are undone: a
// sparse file, read in a data segment that a small record fits in.
TEST(SparseRecord, IsPassedOverAfterItsFirstPiece) {
  struct Case {
    const char* name;
    off_t size;
    bool first;  // given before the good record, or after it
  } cases[] = {
      {"2 GiB, first", off_t{2} << 30, true},
      {"2 GiB, last", off_t{2} << 30, false},
      {"64 GiB, first", off_t{64} << 30, true},
      {"64 GiB, last", off_t{64} << 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("IMG_0042.JPG", kPhoto);
    keepRecord(box, box.run({"IMG_0042.JPG"}).out);
    fs::path huge = box.root() / "huge.log";
    std::ofstream(huge, std::ios::binary).close();
    ASSERT_EQ(truncate(huge.c_str(), c.size), 0) << std::strerror(errno);
    std::vector<std::string> records = {"../record.log"};
    records.insert(c.first ? records.begin() : records.end(), "../huge.log");
    Launch how;
#ifndef PHOTONYM_UNDER_SHADOW_MEMORY
    how.dataLimit = 32 * 1024 * 1024;
#endif
    Outcome undone = box.undo(records, how);
    EXPECT_EQ(undone.out, "IGNORE: not a record, ../huge.log\n2013-05-12_1422-042.jpg-> IMG_0042.JPG\n");
    EXPECT_EQ(undone.err, "");
    EXPECT_EQ(undone.status, 1) << "a record named that is no record";
    EXPECT_TRUE(fs::exists(box.dir() / "IMG_0042.JPG"));
  }
}

}  // namespace
