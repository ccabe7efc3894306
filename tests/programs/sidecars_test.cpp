// photonym-sidecars end to end: after photonym, the RAW files and sidecars
// beside each renamed photo get its new name, byte for byte by their names;
// nothing else is renamed, no file is replaced, and photonym-undo, given
// both records, gives every file its name and bytes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::kOther;
using photonymtest::kPhoto;
using photonymtest::Launch;
using photonymtest::Outcome;
using photonymtest::Sandbox;

using Files = std::map<std::string, std::string>;

const std::string kNew = "2013-05-12_1422-042";  // IMG_0042.JPG's new stem

// Writes `text` beside the folder as `name`, which the programs, run in the
// folder, read as ../name.
void keep(const Sandbox& box, const std::string& name, const std::string& text) {
  std::ofstream(box.root() / name, std::ios::binary) << text;
}

std::string asPrintOnly(std::string run) {
  for (std::size_t at; (at = run.find("-> ")) != std::string::npos;) run.replace(at, 3, " : ");
  return run;
}

// Every file beside the photo has its own bytes, its name, so that a file
// that took another's place shows.
Files named(const std::vector<std::string>& names) {
  Files files;
  for (const std::string& name : names) files[name] = "bytes of " + name;
  return files;
}

// Runs photonym on the photos, then photonym-sidecars on its record, the
// two records kept as ../renamed.log and ../sidecars.log.
Outcome renameAShoot(const Sandbox& box, const std::vector<std::string>& photos) {
  Outcome renamed = box.run(photos);
  keep(box, "renamed.log", renamed.out);
  Outcome sidecars = box.sidecars({"../renamed.log"});
  keep(box, "sidecars.log", sidecars.out);
  return sidecars;
}

// The names of the table beside IMG_0042.JPG, each with what it becomes.
struct NameCase {
  const char* name;
  std::vector<std::string> beside;
  Files after;  // what the folder holds beside the photo at its new name
  std::string out;
  std::function<void(const Sandbox&)> make = {};
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class CompanionNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CompanionNames, FollowThePhoto) {
  const NameCase& c = GetParam();
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  for (const auto& [name, bytes] : named(c.beside)) box.write(name, bytes);
  if (c.make) c.make(box);
  auto before = box.listing();
  Outcome r = renameAShoot(box, {"IMG_0042.JPG"});
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  Files after = c.after;
  after[kNew + ".jpg"] = kPhoto;
  for (const auto& [name, bytes] : box.listing()) {
    if (name.back() == '/') continue;
    EXPECT_EQ(after[name], bytes) << name;
  }
  EXPECT_EQ(box.names().size(), after.size());
  // Given back by photonym-undo, with the photo's own record first.
  Outcome undone = box.undo({"../renamed.log", "../sidecars.log"});
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(box.listing(), before) << undone.out;
}

Files renamedTo(const std::map<std::string, std::string>& renames) {
  Files files;
  for (const auto& [from, to] : renames) files[to] = "bytes of " + from;
  return files;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, CompanionNames,
    ::testing::Values(
        NameCase{"RawAndSidecars",
                 {"IMG_0042.CR2", "IMG_0042.NEF", "IMG_0042.MOV", "IMG_0042.AAE", "IMG_0042.xmp", "IMG_0042.jpeg"},
                 renamedTo({{"IMG_0042.CR2", kNew + ".CR2"}, {"IMG_0042.NEF", kNew + ".NEF"},
                            {"IMG_0042.MOV", kNew + ".MOV"}, {"IMG_0042.AAE", kNew + ".AAE"},
                            {"IMG_0042.xmp", kNew + ".xmp"}, {"IMG_0042.jpeg", kNew + ".jpeg"}}),
                 // In the byte order of the names.
                 "IMG_0042.AAE-> " + kNew + ".AAE\nIMG_0042.CR2-> " + kNew + ".CR2\nIMG_0042.MOV-> " + kNew +
                     ".MOV\nIMG_0042.NEF-> " + kNew + ".NEF\nIMG_0042.jpeg-> " + kNew + ".jpeg\nIMG_0042.xmp-> " +
                     kNew + ".xmp\n"},
        NameCase{"SidecarsOfTheRaw", {"IMG_0042.CR2.xmp", "IMG_0042.CR2.pp3"},
                 renamedTo({{"IMG_0042.CR2.xmp", kNew + ".CR2.xmp"}, {"IMG_0042.CR2.pp3", kNew + ".CR2.pp3"}}),
                 "IMG_0042.CR2.pp3-> " + kNew + ".CR2.pp3\nIMG_0042.CR2.xmp-> " + kNew + ".CR2.xmp\n"},
        NameCase{"TheWholeNameAndMore", {"IMG_0042.JPG.xmp"},
                 renamedTo({{"IMG_0042.JPG.xmp", kNew + ".jpg.xmp"}}),
                 "IMG_0042.JPG.xmp-> " + kNew + ".jpg.xmp\n"},
        NameCase{"LeftAlone", {"IMG_00421.CR2", "IMG_0042-edit.tif", "img_0042.cr2", "img_0042.xmp", "IMG_0042"},
                 named({"IMG_00421.CR2", "IMG_0042-edit.tif", "img_0042.cr2", "img_0042.xmp", "IMG_0042"}), ""},
        NameCase{"ADirectoryIsLeftAlone", {}, {}, "",
                 [](const Sandbox& box) { fs::create_directory(box.dir() / "IMG_0042.d"); }},
        NameCase{"ALinkFollowsAsALink", {"raw.CR2"},
                 {{"raw.CR2", "bytes of raw.CR2"}, {kNew + ".CR2", "-> raw.CR2"}},
                 "IMG_0042.CR2-> " + kNew + ".CR2\n",
                 [](const Sandbox& box) { fs::create_symlink("raw.CR2", box.dir() / "IMG_0042.CR2"); }},
        NameCase{"ADanglingLinkFollowsToo", {}, {{kNew + ".xmp", "-> nowhere"}}, "IMG_0042.xmp-> " + kNew + ".xmp\n",
                 [](const Sandbox& box) { fs::create_symlink("nowhere", box.dir() / "IMG_0042.xmp"); }},
        // Where the new name is taken, the companion stays: never replaced.
        NameCase{"ATakenName", {"IMG_0042.CR2", kNew + ".CR2", "IMG_0042.xmp"},
                 renamedTo({{"IMG_0042.CR2", "IMG_0042.CR2"}, {kNew + ".CR2", kNew + ".CR2"},
                            {"IMG_0042.xmp", kNew + ".xmp"}}),
                 "IMG_0042.CR2-> " + kNew + ".CR2\nERROR: file " + kNew + ".CR2 already exists\nIMG_0042.xmp-> " +
                     kNew + ".xmp\n"},
        // Two companions that would get one name: the first in byte order has it.
        NameCase{"TwoForOneName", {"IMG_0042.JPG.xmp", "IMG_0042.jpg.xmp"},
                 renamedTo({{"IMG_0042.JPG.xmp", kNew + ".jpg.xmp"}, {"IMG_0042.jpg.xmp", "IMG_0042.jpg.xmp"}}),
                 "IMG_0042.JPG.xmp-> " + kNew + ".jpg.xmp\nIMG_0042.jpg.xmp-> " + kNew +
                     ".jpg.xmp\nERROR: file " + kNew + ".jpg.xmp already exists\n"}),
    exiftest::CaseName());
// clang-format on

// What photonym-sidecars finds where the records and the folder do not pair
// a photo with its companions: each row the photos and companions, what
// happens between the two runs, and what the run prints; nothing but what
// `renamed` names is renamed.
struct RefusalCase {
  const char* name;
  Files files;
  std::vector<std::string> photos;  // photonym's arguments
  std::function<void(const Sandbox&)> between;
  std::string out;
  std::map<std::string, std::string> renamed = {};
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SidecarRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SidecarRefusals, RenameNothingElse) {
  const RefusalCase& c = GetParam();
  Sandbox box;
  for (const auto& [name, bytes] : c.files) box.write(name, bytes);
  keep(box, "renamed.log", box.run(c.photos).out);
  if (c.between) c.between(box);
  auto before = box.listing();
  Outcome r = box.sidecars({"../renamed.log"});
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  auto want = before;
  for (const auto& [from, to] : c.renamed) {
    want[to] = want[from];
    want.erase(from);
  }
  EXPECT_EQ(box.listing(), want);
}

const Files kShoot = {{"IMG_0042.JPG", kPhoto}, {"IMG_0042.CR2", "raw"}};

void moveByHand(const Sandbox& box) { fs::rename(box.dir() / (kNew + ".jpg"), box.dir() / "moved.jpg"); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, SidecarRefusals,
    ::testing::Values(
        RefusalCase{"ThePhotoRefused", {{"IMG_0042.JPG", kPhoto}, {"IMG_0042.CR2", "raw"}, {kNew + ".jpg", kOther}},
                    {"IMG_0042.JPG"}, {}, ""},
        RefusalCase{"ThePhotoNotRenamed", {{"IMG_0042.JPG", "no photo"}, {"IMG_0042.CR2", "raw"}},
                    {"IMG_0042.JPG"}, {}, ""},
        RefusalCase{"ThePhotoMovedByHand", kShoot, {"IMG_0042.JPG"}, moveByHand,
                    "IGNORE: no longer there, " + kNew + ".jpg\n"},
        RefusalCase{"ThePhotoBackAtItsOldName", kShoot, {"IMG_0042.JPG"},
                    [](const Sandbox& box) { fs::rename(box.dir() / (kNew + ".jpg"), box.dir() / "IMG_0042.JPG"); },
                    ""},
        RefusalCase{"AtBothNames", kShoot, {"IMG_0042.JPG"},
                    [](const Sandbox& box) { box.write("IMG_0042.JPG", kOther); }, ""},
        // A photo of the same run is no companion of another.
        RefusalCase{"APhotoOfTheRun", {{"IMG_0042.JPG", kPhoto}, {"IMG_0042.JPG.jpg", kOther}},
                    {"IMG_0042.JPG", "IMG_0042.JPG.jpg"}, {}, ""},
        RefusalCase{"ARefusedPhotoOfTheRun", {{"IMG_0042.JPG", kPhoto}, {"IMG_0042.jpg", kPhoto}},
                    {"IMG_0042.JPG", "IMG_0042.jpg"}, {}, ""},
        RefusalCase{"InItsOwnDirectoryAlone", {{"d/IMG_0042.JPG", kPhoto}, {"IMG_0042.CR2", "raw"},
                    {"d/IMG_0042.CR2", "raw"}}, {"d/IMG_0042.JPG"}, {},
                    "d/IMG_0042.CR2-> d/" + kNew + ".CR2\n", {{"d/IMG_0042.CR2", "d/" + kNew + ".CR2"}}}),
    exiftest::CaseName());
// clang-format on

// Stems that a hostile name gives: each companion is found by the bytes of
// its name, its line is written as photonym writes names, and photonym-undo
// reads it back.
struct StemCase {
  const char* name;
  std::string stem;
};

void PrintTo(const StemCase& c, std::ostream* os) { *os << c.name; }

class HostileStems : public ::testing::TestWithParam<StemCase> {};

TEST_P(HostileStems, GoThereAndBack) {
  const StemCase& c = GetParam();
  Sandbox box;
  // In "./", so that a name that begins with a dash is no option.
  std::string photo = "./" + c.stem + "_042.jpg";
  std::string stem = c.stem + "_042";
  box.write(stem + ".jpg", kPhoto);
  Files companions = named({stem + ".CR2", stem + ".x\nfake.jpg-> y", stem + ".jpg.xmp"});
  for (const auto& [name, bytes] : companions) box.write(name, bytes);
  auto before = box.listing();
  Outcome r = renameAShoot(box, {photo});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Files after = renamedTo({{stem + ".CR2", kNew + ".CR2"},
                           {stem + ".x\nfake.jpg-> y", kNew + ".x\nfake.jpg-> y"},
                           {stem + ".jpg.xmp", kNew + ".jpg.xmp"}});
  after[kNew + ".jpg"] = kPhoto;
  EXPECT_EQ(box.listing(), after) << r.out;
  // No line of the record is one that its names made up.
  EXPECT_EQ(r.out.find("\nfake.jpg"), std::string::npos) << r.out;
  Outcome undone = box.undo({"../renamed.log", "../sidecars.log"});
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(box.listing(), before) << undone.out;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Stems, HostileStems,
    ::testing::Values(StemCase{"ANewline", "a\nb"}, StemCase{"Quotes", "\"say\" 'cheese'"},
                      StemCase{"ASeparator", "a-> b : c, d"}, StemCase{"InvalidUtf8", "caf\xE9"},
                      StemCase{"ALeadingDash", "-rf"}, StemCase{"ARecordWord", "IGNORE: x"}),
    exiftest::CaseName());
// clang-format on

// A shoot of photos in two folders, each with companions: photonym, then
// photonym-sidecars, then photonym-undo on both records leaves every file
// with its name and bytes as before; and the undo of that undo gives the
// photos and their companions their date names again.
// A photo named through a symbolic link to a file beside it, or through a
// link beside it to its file, keeps what it links to: that file would
// follow it as a companion by its stem, and leave the photo dangling.
TEST(SidecarRoundTrip, APhotoThatIsALinkKeepsWhatItLinksTo) {
  struct LinkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    Files files;
  };
  const LinkCase cases[] = {
      {"ToAFileBesideIt", {{"IMG_0042.jpg", "IMG_0042.JPEG"}}, {{"IMG_0042.JPEG", kPhoto}}},
      {"ThroughALinkBesideIt", {{"IMG_0042.jpg", "IMG_0042.lnk"}, {"IMG_0042.lnk", "photo.data"}},
       {{"photo.data", kPhoto}}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    for (const auto& [name, bytes] : c.files) box.write(name, bytes);
    box.write("IMG_0042.CR2", "raw");
    for (const auto& [name, target] : c.links) fs::create_symlink(target, box.dir() / name);
    auto before = box.listing();
    keep(box, "preview.log", box.run({"-p", "IMG_0042.jpg"}).out);
    Outcome preview = box.sidecars({"-p", "../preview.log"});
    Outcome sidecars = renameAShoot(box, {"IMG_0042.jpg"});
    EXPECT_EQ(sidecars.out, "IMG_0042.CR2-> " + kNew + ".CR2\n");
    EXPECT_EQ(preview.out, asPrintOnly(sidecars.out));
    EXPECT_EQ(photonymtest::readAll(box.dir() / (kNew + ".jpg")), kPhoto) << "the photo is reached through its link";
    EXPECT_EQ(box.undo({"../renamed.log", "../sidecars.log"}).status, 0);
    EXPECT_EQ(box.listing(), before);
  }
}

TEST(SidecarRoundTrip, GivesEveryNameAndItsBytesBack) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  box.write("d/DSC_0001.JPG", kOther);
  Files companions = named({"IMG_0042.CR2", "IMG_0042.CR2.xmp", "IMG_0042.JPG.xmp", "IMG_0042.AAE", "img_0042.xmp",
                            "d/DSC_0001.NEF", "d/DSC_0001.xmp", "d/notes.txt"});
  for (const auto& [name, bytes] : companions) box.write(name, bytes);
  auto before = box.listing();
  Outcome sidecars = renameAShoot(box, {"IMG_0042.JPG", "d/DSC_0001.JPG"});
  ASSERT_EQ(sidecars.status, 0);
  auto renamed = box.listing();
  EXPECT_EQ(renamed.count("d/2014-07-19_1803-001.NEF"), 1u);
  EXPECT_EQ(renamed.count(kNew + ".jpg.xmp"), 1u);
  Outcome undone = box.undo({"../renamed.log", "../sidecars.log"});
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(undone.err, "");
  EXPECT_EQ(box.listing(), before) << undone.out;
  keep(box, "undone.log", undone.out);
  Outcome again = box.undo({"../undone.log"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(box.listing(), renamed) << again.out;
}

// A companion's line is taken back beside its photo's line alone: given
// without photonym's record, or with its photo no longer at its new name,
// nothing is renamed, and the answer says which record to give with it.
TEST(SidecarRoundTrip, ASidecarLineAloneIsRefused) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  box.write("IMG_0042.CR2", "raw");
  renameAShoot(box, {"IMG_0042.JPG"});
  auto renamed = box.listing();
  Outcome alone = box.undo({"../sidecars.log"});
  EXPECT_EQ(alone.out, "IGNORE: a sidecar without its photo's line; give photonym's record of the photo before this one, " +
                           kNew + ".CR2\n");
  EXPECT_EQ(box.listing(), renamed);
  EXPECT_EQ(asPrintOnly(box.undo({"-p", "../sidecars.log"}).out), alone.out);
  fs::rename(box.dir() / (kNew + ".jpg"), box.dir() / "moved.jpg");
  Outcome moved = box.undo({"../renamed.log", "../sidecars.log"});
  EXPECT_EQ(moved.out, "IGNORE: no longer there, " + kNew + ".jpg\nIGNORE: no longer there, " + kNew +
                           ".jpg\nIGNORE: none of its names is here; they are relative to the folder photonym ran in, "
                           "../renamed.log\n");
  renamed[kNew + ".jpg"].swap(renamed["moved.jpg"]);
  renamed.erase(kNew + ".jpg");
  EXPECT_EQ(box.listing(), renamed);
  // The photo there, though not the one of the line's minute.
  box.write(kNew + ".jpg", kOther);
  Outcome other = box.undo({"../renamed.log", "../sidecars.log"});
  EXPECT_EQ(other.out, "IGNORE: its Exif date is not the minute of its name, " + kNew +
                           ".jpg\nIGNORE: its Exif date is not the minute of its name, " + kNew + ".jpg\n");
}

// -p shows what the run does: on photonym -p's lines, as photonym's run
// would leave the photos, and on the record of the real run; and
// photonym-undo -p of the two records shows what its run does.
TEST(SidecarsPrintOnly, ShowsWhatTheRunDoes) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  box.write("IMG_0043.JPG", kPhoto);  // its new name taken by the file below
  box.write("IMG_0044.JPG", kPhoto);  // its new name taken by IMG_0044.jpg's
  box.write("IMG_0044.jpg", kPhoto);
  box.write("2013-05-12_1422-043.jpg", kOther);
  Files companions = named({"IMG_0042.CR2", "IMG_0042.JPG.xmp", "IMG_0043.CR2", "IMG_0044.CR2", "IMG_0044.xmp",
                            "2013-05-12_1422-042.xmp"});
  for (const auto& [name, bytes] : companions) box.write(name, bytes);
  std::vector<std::string> photos = {"IMG_0042.JPG", "IMG_0043.JPG", "IMG_0044.JPG", "IMG_0044.jpg"};
  auto before = box.listing();
  keep(box, "preview.log", box.run({"-p", "IMG_0042.JPG", "IMG_0043.JPG", "IMG_0044.JPG", "IMG_0044.jpg"}).out);
  Outcome preview = box.sidecars({"-p", "../preview.log"});
  EXPECT_EQ(box.listing(), before) << "-p changes nothing";
  Outcome run = renameAShoot(box, photos);
  EXPECT_NE(run.out, "");
  EXPECT_EQ(preview.out, asPrintOnly(run.out));
  EXPECT_EQ(box.sidecars({"-p", "../renamed.log"}).out, "") << "all renamed already";
  Outcome undoPreview = box.undo({"-p", "../renamed.log", "../sidecars.log"});
  auto renamed = box.listing();
  Outcome undone = box.undo({"../renamed.log", "../sidecars.log"});
  EXPECT_EQ(undoPreview.out, asPrintOnly(undone.out));
  EXPECT_EQ(box.listing(), before);
  (void)renamed;
}

// A record that cannot be read is told, and the others are handled; the
// status then is 1, as photonym-undo's.
TEST(SidecarRecords, OneThatCannotBeReadFailsTheRunAtItsEnd) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  box.write("IMG_0042.CR2", "raw");
  keep(box, "renamed.log", box.run({"IMG_0042.JPG"}).out);
  Outcome r = box.sidecars({"../missing.log", "../renamed.log"});
  EXPECT_EQ(r.out, "IGNORE: can not open record ../missing.log\nIMG_0042.CR2-> " + kNew + ".CR2\n");
  EXPECT_EQ(r.status, 1);
  keep(box, "nul.log", std::string("a\0b\n", 4));
  Outcome nul = box.sidecars({"../nul.log"});
  EXPECT_EQ(nul.out, "IGNORE: not a record, ../nul.log\n");
  EXPECT_EQ(nul.status, 1);
}

// The record read from standard input, as it comes from photonym's pipe,
// with a byte order mark and CR LF as an editor saves it.
TEST(SidecarRecords, StandardInputAsAnEditorSavesIt) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  box.write("IMG_0042.CR2", "raw");
  std::string record = box.run({"IMG_0042.JPG"}).out;
  keep(box, "edited.log", "\xEF\xBB\xBF" + record.substr(0, record.size() - 1) + "\r\n");
  Launch how;
  how.inFd = open((box.root() / "edited.log").c_str(), O_RDONLY | O_CLOEXEC);
  Outcome r = box.sidecars({}, how);
  close(how.inFd);
  EXPECT_EQ(r.out, "IMG_0042.CR2-> " + kNew + ".CR2\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
