// The POSIX rename and mode steps through their tables of system calls, with
// the file system changing under them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "posix_rename.h"
#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::Sandbox;

// The rename step through its table of system calls: each branch is forced,
// and other processes' changes are made at the exact instant between two
// calls. Whatever happens, no file but the photo changes its name, and no
// file loses its bytes.
struct StepCase {
  const char* name;
  // Changes the calls; `box` is where the photo a.jpg is renamed to t.jpg.
  std::function<void(RenameCalls&, const Sandbox& box)> arrange;
  int result;
  int error;  // errno after a failure
  std::map<std::string, std::string> after;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class RenameStep : public ::testing::TestWithParam<StepCase> {};

constexpr std::uint64_t kDevice = 7;

TEST_P(RenameStep, ChangesNoNameButThePhotos) {
  const StepCase& c = GetParam();
  Sandbox box;
  box.write("a.jpg", "photo");
  box.write("stranger", "stranger's bytes");
  RenameCalls calls = system_rename_calls();
  c.arrange(calls, box);
  FolderHold folder = Folder::open(box.dir().string());
  ASSERT_TRUE(folder);
  DeviceNotes notes;
  errno = 0;
  int result = rename_no_replace(*folder, "a.jpg", "t.jpg", kDevice, calls, notes);
  EXPECT_EQ(result, c.result);
  if (result != 0) {
    EXPECT_EQ(errno, c.error) << std::strerror(errno);
  }
  EXPECT_EQ(box.listing(), c.after);
}

// The answers of a file system without a no-replace rename.
void refuse(RenameCalls& calls, int error) {
  calls.rename_exclusive = [error](int, const char*, const char*) {
    errno = error;
    return -1;
  };
}

// Runs `change` once, just before `call` is made.
template <typename Call>
void before(Call& call, std::function<void()> change) {
  auto pending = std::make_shared<bool>(true);
  call = [original = call, change, pending](auto... args) {
    if (*pending) {
      *pending = false;
      change();
    }
    return original(args...);
  };
}

// The rename of a file system that never replaces (SFTP without the
// posix-rename extension): it refuses when anything stands at the new name.
void neverReplace(RenameCalls& calls) {
  calls.rename = [](int dir, const char* from, const char* to) {
    struct stat st {};
    if (fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EPERM;
      return -1;
    }
    return ::renameat(dir, from, dir, to);
  };
}

void put(const Sandbox& box, const std::string& from, const std::string& to) {
  fs::rename(box.dir() / from, box.dir() / to);
}

const std::map<std::string, std::string> kRenamed = {{"t.jpg", "photo"}, {"stranger", "stranger's bytes"}};
const std::map<std::string, std::string> kUnchanged = {{"a.jpg", "photo"}, {"stranger", "stranger's bytes"}};
const std::map<std::string, std::string> kStrangerAtTarget = {{"a.jpg", "photo"}, {"t.jpg", "stranger's bytes"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameStep,
    ::testing::Values(
        StepCase{"NoReplaceRename", [](RenameCalls&, const Sandbox&) {}, 0, 0, kRenamed},
        StepCase{"UnsupportedEINVAL", [](RenameCalls& c, const Sandbox&) { refuse(c, EINVAL); }, 0, 0, kRenamed},
        StepCase{"UnsupportedENOSYS", [](RenameCalls& c, const Sandbox&) { refuse(c, ENOSYS); }, 0, 0, kRenamed},
        StepCase{"UnsupportedEOPNOTSUPP", [](RenameCalls& c, const Sandbox&) { refuse(c, EOPNOTSUPP); }, 0, 0,
                 kRenamed},
        StepCase{"OtherRefusalIsFinal", [](RenameCalls& c, const Sandbox&) { refuse(c, EACCES); }, -1, EACCES,
                 kUnchanged},
        StepCase{"TargetTaken", [](RenameCalls&, const Sandbox& b) { put(b, "stranger", "t.jpg"); }, -1, EEXIST,
                 kStrangerAtTarget},
        StepCase{"TargetTakenWithoutNoReplaceRename",
                 [](RenameCalls& c, const Sandbox& b) {
                   refuse(c, EINVAL);
                   put(b, "stranger", "t.jpg");
                 },
                 -1, EEXIST, kStrangerAtTarget},
        StepCase{"DanglingSymlinkAtTheTargetWithoutNoReplaceRename",
                 [](RenameCalls& c, const Sandbox& b) {
                   refuse(c, EINVAL);
                   fs::create_symlink("nowhere", b.dir() / "t.jpg");
                 },
                 -1,
                 EEXIST,
                 {{"a.jpg", "photo"}, {"t.jpg", "-> nowhere"}, {"stranger", "stranger's bytes"}}},
        StepCase{"NameTestFails",
                 [](RenameCalls& c, const Sandbox&) {
                   refuse(c, EINVAL);
                   c.look_up = [](int, const char*) {
                     errno = EACCES;
                     return -1;
                   };
                 },
                 -1, EACCES, kUnchanged},
        // SFTP's own rename refuses an existing target: a file that appears
        // between the test and the rename is kept.
        StepCase{"TargetAppearsBeforeARenameThatNeverReplaces",
                 [](RenameCalls& c, const Sandbox& b) {
                   refuse(c, EINVAL);
                   neverReplace(c);
                   before(c.rename, [&b] { put(b, "stranger", "t.jpg"); });
                 },
                 -1, EPERM, kStrangerAtTarget},
        StepCase{"RenameThatNeverReplacesToAFreeName",
                 [](RenameCalls& c, const Sandbox&) {
                   refuse(c, EINVAL);
                   neverReplace(c);
                 },
                 0, 0, kRenamed},
        StepCase{"LockRefused",
                 [](RenameCalls& c, const Sandbox&) {
                   refuse(c, EINVAL);
                   c.lock = [](Folder&) { return false; };
                 },
                 0, 0, kRenamed},
        StepCase{"RenameFails",
                 [](RenameCalls& c, const Sandbox&) {
                   refuse(c, EINVAL);
                   c.rename = [](int, const char*, const char*) {
                     errno = EXDEV;
                     return -1;
                   };
                 },
                 -1, EXDEV, kUnchanged},
        StepCase{"PhotoVanishesBeforeTheRename",
                 [](RenameCalls& c, const Sandbox& b) {
                   refuse(c, EINVAL);
                   before(c.rename, [&b] { fs::remove(b.dir() / "a.jpg"); });
                 },
                 -1,
                 ENOENT,
                 {{"stranger", "stranger's bytes"}}}),
    exiftest::CaseName());

// Without a no-replace rename, the name is tested and the photo renamed while
// the directory's lock is held, so that another run cannot take the name in
// between; the lock is given back at once.
TEST(RenameStepLock, IsHeldAroundTheTestAndTheRename) {
  Sandbox box;
  box.write("a.jpg", "photo");
  int other = open(box.dir().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  auto heldElsewhere = [other] {
    if (flock(other, LOCK_EX | LOCK_NB) == 0) {
      flock(other, LOCK_UN);
      return false;
    }
    return errno == EWOULDBLOCK;
  };
  RenameCalls calls = system_rename_calls();
  refuse(calls, EINVAL);
  int heldAtTest = -1, heldAtRename = -1;
  before(calls.look_up, [&] { heldAtTest = heldElsewhere(); });
  before(calls.rename, [&] { heldAtRename = heldElsewhere(); });
  DeviceNotes notes;
  FolderHold folder = Folder::open(box.dir().string());
  ASSERT_TRUE(folder);
  EXPECT_EQ(rename_no_replace(*folder, "a.jpg", "t.jpg", kDevice, calls, notes), 0);
  EXPECT_EQ(heldAtTest, 1);
  EXPECT_EQ(heldAtRename, 1);
  EXPECT_FALSE(heldElsewhere()) << "the lock is given back after the rename";
  close(other);
}

// A file system that has no no-replace rename is asked once per device.
TEST(RenameStepNotes, AMissingNoReplaceRenameIsAskedForOncePerDevice) {
  Sandbox box;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) box.write(name, name);
  int asked = 0;
  RenameCalls calls = system_rename_calls();
  calls.rename_exclusive = [&asked](int, const char*, const char*) {
    ++asked;
    errno = EINVAL;
    return -1;
  };
  DeviceNotes notes;
  FolderHold folder = Folder::open(box.dir().string());
  ASSERT_TRUE(folder);
  auto renamed = [&](const char* from, const char* to, std::uint64_t device) {
    return rename_no_replace(*folder, from, to, device, calls, notes);
  };
  EXPECT_EQ(renamed("a.jpg", "x.jpg", 1), 0);
  EXPECT_EQ(renamed("b.jpg", "y.jpg", 1), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(renamed("c.jpg", "z.jpg", 2), 0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(box.listing(),
            (std::map<std::string, std::string>{{"x.jpg", "a.jpg"}, {"y.jpg", "b.jpg"}, {"z.jpg", "c.jpg"}}));
}

// A no-replace rename of the kernel's, also in a build for a system that
// has none.
void giveNoReplaceRename(RenameCalls& calls) {
  calls.rename_exclusive = [](int dir, const char* from, const char* to) {
    struct stat st {};
    if (fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return -1;
    }
    return ::renameat(dir, from, dir, to);
  };
}

// A file system that has the no-replace rename and cannot hold a '?' in a
// name, as the kernel's FAT and exFAT drivers: both renames answer EINVAL for
// such a name.
bool holdsNoQuestionMark(const char* to) { return std::strchr(to, '?') == nullptr; }

void refuseQuestionMarks(RenameCalls& calls) {
  giveNoReplaceRename(calls);
  for (auto* call : {&calls.rename_exclusive, &calls.rename}) {
    *call = [original = *call](int dir, const char* from, const char* to) {
      if (holdsNoQuestionMark(to)) return original(dir, from, to);
      errno = EINVAL;
      return -1;
    };
  }
}

// What a device answers decides how the photos of a run are renamed: one
// name that the file system refuses says nothing of the call, and the photos
// after it are still renamed by the no-replace rename where there is one.
struct DeviceCase {
  const char* name;
  std::function<void(RenameCalls&)> fileSystem;
  bool takesQuestionMarks;  // whether its rename() gives a file such a name
  int asked;                // no-replace renames asked for the three photos
  int tested;               // photos renamed by the test of the name and rename()
  bool noted;               // the device is noted as having no no-replace rename
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class DeviceAnswers : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceAnswers, DecideHowTheNextPhotosAreRenamed) {
  const DeviceCase& c = GetParam();
  Sandbox box;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) box.write(name, name);
  RenameCalls calls = system_rename_calls();
  c.fileSystem(calls);
  int asked = 0, tested = 0;
  calls.rename_exclusive = [&asked, original = calls.rename_exclusive](int dir, const char* from, const char* to) {
    ++asked;
    return original(dir, from, to);
  };
  calls.look_up = [&tested, original = calls.look_up](int dir, const char* name) {
    ++tested;
    return original(dir, name);
  };
  DeviceNotes notes;
  FolderHold folder = Folder::open(box.dir().string());
  ASSERT_TRUE(folder);
  // A date of "2013:05:12 1?:22:00" passes the layout of a date.
  const char* odd = "2013-05-12_1?22-001.jpg";
  errno = 0;
  int first = rename_no_replace(*folder, "a.jpg", odd, kDevice, calls, notes);
  int error = errno;
  EXPECT_EQ(first, c.takesQuestionMarks ? 0 : -1);
  if (!c.takesQuestionMarks) {
    EXPECT_EQ(error, EINVAL) << std::strerror(error);
  }
  EXPECT_EQ(rename_no_replace(*folder, "b.jpg", "2013-05-12_1422-002.jpg", kDevice, calls, notes), 0);
  EXPECT_EQ(rename_no_replace(*folder, "c.jpg", "2013-05-12_1422-003.jpg", kDevice, calls, notes), 0);
  EXPECT_EQ(asked, c.asked);
  EXPECT_EQ(tested, c.tested);
  EXPECT_EQ(notes.lacks_no_replace_rename(kDevice), c.noted);
  std::map<std::string, std::string> after = {{"2013-05-12_1422-002.jpg", "b.jpg"},
                                              {"2013-05-12_1422-003.jpg", "c.jpg"}};
  after[c.takesQuestionMarks ? odd : "a.jpg"] = "a.jpg";
  EXPECT_EQ(box.listing(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceAnswers,
    ::testing::Values(DeviceCase{"WithTheCall", giveNoReplaceRename, true, 3, 0, false},
                      // The name with '?' is tested and refused by rename() too.
                      DeviceCase{"WithTheCallRefusingAName", refuseQuestionMarks, false, 3, 1, false},
                      // FUSE: EINVAL for every name; the one that any file
                      // system takes tells.
                      DeviceCase{"WithoutTheCall", [](RenameCalls& c) { refuse(c, EINVAL); }, true, 2, 3, true},
                      DeviceCase{"WithoutTheCallENOSYS", [](RenameCalls& c) { refuse(c, ENOSYS); }, true, 1, 3, true},
                      DeviceCase{"WithoutTheCallEOPNOTSUPP", [](RenameCalls& c) { refuse(c, EOPNOTSUPP); }, true, 1,
                                 3, true}),
    exiftest::CaseName());

// The mode step through its table: what the file system answers for the
// first photo of a device decides whether the next ones are asked at all.
struct ModeCase {
  const char* name;
  int refusal;            // errno of a refused fchmod, 0 when it is taken
  unsigned modeAfter;     // what fstat shows after a taken fchmod
  int callsForTwoPhotos;  // fchmod calls for two photos of the device
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ModeStep : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeStep, AsksAgainOnlyWhereItCanHelp) {
  const ModeCase& c = GetParam();
  int changes = 0;
  ModeCalls calls{[&](int, unsigned mode) {
                    ++changes;
                    EXPECT_EQ(mode, 0644u);
                    errno = c.refusal;
                    return c.refusal ? -1 : 0;
                  },
                  [&](int) { return c.modeAfter; }};
  DeviceNotes notes;
  give_mode_0644(3, kDevice, calls, notes);
  give_mode_0644(4, kDevice, calls, notes);
  EXPECT_EQ(changes, c.callsForTwoPhotos);
  give_mode_0644(5, kDevice + 1, calls, notes);
  EXPECT_EQ(changes, c.callsForTwoPhotos + 1) << "another device is asked for itself";
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeStep,
                         ::testing::Values(ModeCase{"Kept", 0, 0644, 2},
                                           // exFAT, NTFS without a user mapping: taken, and nothing changes
                                           ModeCase{"TakenButNotKept", 0, 0777, 1},
                                           // fusefat
                                           ModeCase{"NotImplemented", ENOSYS, 0, 1},
                                           ModeCase{"NotSupported", EOPNOTSUPP, 0, 1},
                                           // not the owner: a matter of this file, not of the device
                                           ModeCase{"NotPermitted", EPERM, 0, 2}),
                         exiftest::CaseName());

}  // namespace
