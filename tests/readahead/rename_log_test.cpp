// The log of renames decides which photos read ahead are opened again: any
// whose name a rename since its opening took or freed, in any letter case or
// through any directory path, and any that was itself renamed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rename_log.h"
#include "support/test_names.h"

namespace {

struct Rename {
  const char* from;
  const char* to;
  FileIdentity file;
};

struct LogCase {
  const char* name;
  std::vector<Rename> renames;
  std::uint64_t seen;  // renames made before the photo was opened
  const char* photo;
  FileIdentity opened;
  bool changed;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class Log : public ::testing::TestWithParam<LogCase> {};

TEST_P(Log, TellsWhichPhotosARenameMayHaveChanged) {
  const LogCase& c = GetParam();
  RenameLog log;
  for (const Rename& r : c.renames) log.record(r.from, r.to, r.file);
  EXPECT_EQ(log.count(), c.renames.size());
  EXPECT_EQ(log.may_have_changed(c.photo, c.opened, c.seen), c.changed);
}

const FileIdentity kPhoto(1, 100), kOther(1, 200), kUnknown;

INSTANTIATE_TEST_SUITE_P(
    Cases, Log,
    ::testing::Values(
        LogCase{"NoRenames", {}, 0, "a.jpg", kPhoto, false},
        LogCase{"AnUnrelatedRename", {{"b.jpg", "c.jpg", kOther}}, 0, "a.jpg", kPhoto, false},
        LogCase{"ItsNameTaken", {{"b.jpg", "a.jpg", kOther}}, 0, "a.jpg", kPhoto, true},
        LogCase{"ItsNameFreed", {{"a.jpg", "c.jpg", kOther}}, 0, "a.jpg", kPhoto, true},
        LogCase{"ItselfRenamed", {{"b.jpg", "c.jpg", kPhoto}}, 0, "a.jpg", kPhoto, true},
        LogCase{"ARenameBeforeItWasOpened", {{"b.jpg", "a.jpg", kOther}}, 1, "a.jpg", kPhoto, false},
        LogCase{"InAnotherLetterCase", {{"IMG_0001.JPG", "c.jpg", kOther}}, 0, "img_0001.jpg", kPhoto, true},
        LogCase{"ThroughAnotherPath", {{"d/a.jpg", "d/c.jpg", kOther}}, 0, "./d/../d/a.jpg", kPhoto, true},
        LogCase{"AShortNameMayNameAnything", {{"IMG_00~1.JPG", "c.jpg", kOther}}, 0, "a.jpg", kPhoto, true},
        LogCase{"ANameAbove0x7FMayNameAnything", {{"b.jpg", "c.jpg", kOther}}, 0, "caf\xC3\xA9.jpg", kPhoto, true},
        LogCase{"AnUnknownFileMayBeAnyFile", {{"b.jpg", "c.jpg", kUnknown}}, 0, "a.jpg", kPhoto, true}),
    exiftest::CaseName());

// A photo opened before the oldest rename the log keeps counts as changed.
TEST(Log, OlderThanWhatItKeeps) {
  RenameLog log;
  for (std::size_t k = 0; k <= RenameLog::kKept; ++k) log.record("b.jpg", "c.jpg", kOther);
  EXPECT_TRUE(log.may_have_changed("a.jpg", kPhoto, 0));
  EXPECT_FALSE(log.may_have_changed("a.jpg", kPhoto, 1));
}

}  // namespace
