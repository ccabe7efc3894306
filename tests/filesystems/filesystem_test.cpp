// photonym on the file systems where photos are kept: FAT32 and exFAT as
// cameras write them, NTFS, xfs, btrfs and tmpfs, ext4 through FUSE
// (fuse2fs), a cloud drive through rclone (here a local folder, with and
// without rclone's write cache) and a NAS through sshfs (an SFTP server with
// and without the posix-rename extension). Images are made on loop devices
// and everything is mounted for real; none of the FUSE file systems offers a
// no-replace rename. On each, the rename table, a folder of many photos and a
// concurrency round run, and each test checks what reached the store beneath
// the mount as well as what the mount shows (mounts.h). Beside them, mounts
// that fail in a way the docs tell users about: unionfs-fuse with a full
// upper branch.
//
// Mounting needs root, loop devices and, for FUSE, /dev/fuse, and each kind
// its tools; without them the tests are skipped and say why. Every mount,
// loop device and driver is released when the tests end, and release.sh
// releases what a killed run left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lossy_proxy.h"
#include "mounts.h"
#include "support/folder_case.h"
#include "support/sandbox.h"
#include "support/stress_round.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::date;
using photonymtest::Kind;
using photonymtest::kinds;
using photonymtest::kPhoto;
using photonymtest::Mounted;
using photonymtest::Outcome;
using photonymtest::photo;
using photonymtest::Sandbox;

// The mounted file systems, each mounted at its first use and all released
// when the tests end.
class FileSystems : public ::testing::Environment {
 public:
  static FileSystems* instance;

  // The file system of `kind`, or null with `why` set. A kind that failed
  // to mount is not tried again.
  Mounted* get(const std::string& kind, std::string& why) {
    auto found = mounted_.find(kind);
    if (found != mounted_.end()) return found->second.get();
    auto failed = failed_.find(kind);
    if (failed != failed_.end()) throw std::runtime_error(failed->second);
    for (const Kind& k : kinds()) {
      if (k.name != kind) continue;
      why = photonymtest::whyNotMountable(k);
      if (!why.empty()) return nullptr;
      if (scratch_.empty()) {
        fs::create_directories(PHOTONYM_FS_SCRATCH);
        std::string tmpl = PHOTONYM_FS_SCRATCH "/run-XXXXXX";
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl);
        scratch_ = tmpl;
      }
      try {
        return (mounted_[kind] = std::make_unique<Mounted>(k, scratch_)).get();
      } catch (const std::exception& e) {
        mounted_.erase(kind);
        failed_[kind] = e.what();
        throw;
      }
    }
    why = "unknown kind " + kind;
    return nullptr;
  }

  void TearDown() override {
    mounted_.clear();
    std::error_code ignored;
    if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  }

 private:
  fs::path scratch_;
  std::map<std::string, std::unique_ptr<Mounted>> mounted_;
  std::map<std::string, std::string> failed_;
};

FileSystems* FileSystems::instance = nullptr;

// What differs between two listings, by name: "" when they are equal.
std::string differences(const std::map<std::string, std::string>& want,
                        const std::map<std::string, std::string>& have) {
  std::string missing, unexpected, changed;
  for (const auto& [name, bytes] : want) {
    auto found = have.find(name);
    if (found == have.end()) {
      missing += " " + name;
    } else if (found->second != bytes) {
      changed += " " + name + " (" + std::to_string(found->second.size()) + " bytes)";
    }
  }
  for (const auto& [name, bytes] : have)
    if (!want.count(name)) unexpected += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
  std::string text;
  if (!missing.empty()) text += "missing:" + missing + "; ";
  if (!unexpected.empty()) text += "unexpected:" + unexpected + "; ";
  if (!changed.empty()) text += "other bytes:" + changed + "; ";
  return text;
}

// A test on one kind of file system, mounted in SetUp (or skipped).
class MountedTest : public ::testing::Test {
 protected:
  void mountOrSkip(const std::string& kind) {
    std::string why;
    try {
      fs_ = FileSystems::instance->get(kind, why);
    } catch (const std::exception& e) {
      FAIL() << kind << " could not be mounted: " << e.what();
    }
    if (!fs_) GTEST_SKIP() << "not run on " << kind << ": " << why;
  }

  // A failing test shows what the drivers said (rclone logs its failed uploads).
  void TearDown() override {
    if (!fs_ || !HasFailure()) return;
    std::string log = fs_->log();
    if (log.size() > 4000) log = "..." + log.substr(log.size() - 4000);
    if (!log.empty()) std::printf("the drivers' log ends:\n%s\n", log.c_str());
  }

  // What the store beneath the mount holds in the box's directory.
  std::map<std::string, std::string> stored(const Sandbox& box) {
    try {
      return fs_->stored(box.dir());
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the store could not be read: " << e.what();
      return {};
    }
  }

  // That the store holds `want` in the box's directory, and nothing else: no
  // photo lost or doubled, no file left behind that photonym made.
  void expectStored(const Sandbox& box, const std::map<std::string, std::string>& want) {
    EXPECT_EQ(differences(want, stored(box)), "") << "in the store beneath the mount";
  }

  Mounted* fs_ = nullptr;
};

// Tests that run on each kind of file system.
class OnFileSystem : public MountedTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    mountOrSkip(GetParam());
    if (fs_) box_ = std::make_unique<Sandbox>(fs_->mountPoint());
  }
  void TearDown() override {
    box_.reset();
    MountedTest::TearDown();
  }

  std::unique_ptr<Sandbox> box_;
};

std::vector<std::string> kindNames(bool withSymlinksOnly = false) {
  std::vector<std::string> names;
  for (const Kind& k : kinds())
    if (k.symlinks || !withSymlinksOnly) names.push_back(k.name);
  return names;
}

const std::string kOther = photo(date("2014:07:19 18:03:12"), "", "", false);

using photonymtest::FolderCase;

class RenameTable : public MountedTest, public ::testing::WithParamInterface<std::tuple<std::string, FolderCase>> {
 protected:
  void SetUp() override { mountOrSkip(std::get<0>(GetParam())); }
};

// Nothing but the new names, and no file of photonym's own left behind,
// through the mount and in the store beneath it.
TEST_P(RenameTable, RenamesAsOnAnyDisk) {
  const FolderCase& c = std::get<1>(GetParam());
  Sandbox box(fs_->mountPoint());
  photonymtest::expectFolderRun(c, box);
  expectStored(box, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameTable,
    ::testing::Combine(
        ::testing::ValuesIn(kindNames()),
        ::testing::Values(
            FolderCase{"SuffixAndCounter",
                       {{"IMG_0042.JPG", kPhoto}, {"DSC.jpg", kOther}, {"holiday.jpg", kPhoto}, {"notes.jpg", "text"}},
                       {"IMG_0042.JPG", "DSC.jpg", "notes.jpg", "holiday.jpg"},
                       "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\nDSC.jpg-> 2014-07-19_1803-001.jpg\n"
                       "IGNORE: data is not a jpg file, notes.jpg\nholiday.jpg-> 2013-05-12_1422-002.jpg\n",
                       {{"2013-05-12_1422-042.jpg", kPhoto},
                        {"2014-07-19_1803-001.jpg", kOther},
                        {"2013-05-12_1422-002.jpg", kPhoto},
                        {"notes.jpg", "text"}}},
            FolderCase{"InItsDirectory",
                       {{"photos/DSC.JPG", kPhoto}},
                       {"photos/DSC.JPG"},
                       "photos/DSC.JPG-> photos/2013-05-12_1422-001.jpg\n",
                       {{"photos/", ""}, {"photos/2013-05-12_1422-001.jpg", kPhoto}}},
            FolderCase{"ExistingTargetIsKept",
                       {{"IMG_0001.jpg", kPhoto}, {"2013-05-12_1422-001.jpg", "somebody else's"}},
                       {"IMG_0001.jpg"},
                       "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\nERROR: file 2013-05-12_1422-001.jpg already exists\n",
                       {{"IMG_0001.jpg", kPhoto}, {"2013-05-12_1422-001.jpg", "somebody else's"}}},
            FolderCase{"SameTargetTwice",
                       {{"a/IMG_0001.jpg", kPhoto}, {"a/DSC_0001.jpg", kOther}},
                       {"a/IMG_0001.jpg", "a/DSC_0001.jpg"},
                       "a/IMG_0001.jpg-> a/2013-05-12_1422-001.jpg\na/DSC_0001.jpg-> a/2014-07-19_1803-001.jpg\n",
                       {{"a/", ""}, {"a/2013-05-12_1422-001.jpg", kPhoto}, {"a/2014-07-19_1803-001.jpg", kOther}}},
            FolderCase{"CollidingTargets",
                       {{"x/IMG_0001.jpg", kPhoto}, {"x/DSC_0001.jpg", kPhoto}},
                       {"x/IMG_0001.jpg", "x/DSC_0001.jpg"},
                       "x/IMG_0001.jpg-> x/2013-05-12_1422-001.jpg\nx/DSC_0001.jpg-> x/2013-05-12_1422-001.jpg\n"
                       "ERROR: file x/2013-05-12_1422-001.jpg already exists\n",
                       {{"x/", ""}, {"x/2013-05-12_1422-001.jpg", kPhoto}, {"x/DSC_0001.jpg", kPhoto}}})),
    [](const auto& p) { return std::get<0>(p.param) + "_" + std::get<1>(p.param).name; });

TEST_P(OnFileSystem, SecondRunChangesNothing) {
  box_->write("IMG_0005.jpg", kPhoto);
  box_->write("DSC.jpg", kOther);
  Outcome first = box_->run({"IMG_0005.jpg", "DSC.jpg"});
  ASSERT_EQ(first.out, "IMG_0005.jpg-> 2013-05-12_1422-005.jpg\nDSC.jpg-> 2014-07-19_1803-001.jpg\n");
  auto afterFirst = box_->listing();
  Outcome second = box_->run({"2013-05-12_1422-005.jpg", "2014-07-19_1803-001.jpg"});
  EXPECT_EQ(second.out,
            "IGNORE: already named, 2013-05-12_1422-005.jpg\n"
            "IGNORE: already named, 2014-07-19_1803-001.jpg\n");
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(box_->listing(), afterFirst);
  expectStored(*box_, afterFirst);
}

// A photo at its date name but with ".JPG": where the file system takes a
// name in either letter case, its new name is its own, and it is left as it
// is (with -p too); elsewhere ".jpg" is another name, and it is renamed.
TEST_P(OnFileSystem, ADateNameInOtherLetterCase) {
  box_->write("2013-05-12_1422-005.JPG", kPhoto);
  box_->write("2014-07-19_1803-006.jpg", kOther);
  const bool caseless = fs_->kind().caseless;
  const std::vector<std::string> names = {"2013-05-12_1422-005.JPG", "2014-07-19_1803-006.jpg"};
  const std::string named = "IGNORE: already named, 2014-07-19_1803-006.jpg\n";
  std::vector<std::string> printOnly = names;
  printOnly.insert(printOnly.begin(), "-p");
  EXPECT_EQ(box_->run(printOnly).out, (caseless ? "IGNORE: already named, 2013-05-12_1422-005.JPG\n"
                                                : "2013-05-12_1422-005.JPG : 2013-05-12_1422-005.jpg\n") +
                                          named);
  Outcome run = box_->run(names);
  EXPECT_EQ(run.out, (caseless ? "IGNORE: already named, 2013-05-12_1422-005.JPG\n"
                               : "2013-05-12_1422-005.JPG-> 2013-05-12_1422-005.jpg\n") +
                         named);
  EXPECT_EQ(run.err, "");
  const std::map<std::string, std::string> after = {
      {caseless ? "2013-05-12_1422-005.JPG" : "2013-05-12_1422-005.jpg", kPhoto},
      {"2014-07-19_1803-006.jpg", kOther}};
  EXPECT_EQ(differences(after, box_->listing()), "") << "through the mount";
  expectStored(*box_, after);
}

// Where the file system keeps modes, a renamed photo has mode 0644; where it
// does not (FAT, exFAT, NTFS without a user mapping, rclone), the rename still
// works and nothing is reported.
TEST_P(OnFileSystem, RenamedPhotoGetsMode0644) {
  box_->write("IMG_0001.jpg", kPhoto, fs::perms(0400));
  box_->write("IMG_0002.jpg", kPhoto, fs::perms(0755));
  unsigned untouched = box_->mode("IMG_0001.jpg");
  Outcome r = box_->run({"IMG_0001.jpg", "IMG_0002.jpg"});
  EXPECT_EQ(r.out, "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\nIMG_0002.jpg-> 2013-05-12_1422-002.jpg\n");
  EXPECT_EQ(r.err, "");
  for (const char* name : {"2013-05-12_1422-001.jpg", "2013-05-12_1422-002.jpg"}) {
    EXPECT_EQ(box_->mode(name), fs_->kind().modes ? 0644u : untouched) << name;
  }
  expectStored(*box_, {{"2013-05-12_1422-001.jpg", kPhoto}, {"2013-05-12_1422-002.jpg", kPhoto}});
}

class WithSymlinks : public OnFileSystem {};

TEST_P(WithSymlinks, DanglingSymlinkAtTheTargetIsKept) {
  box_->write("IMG_0001.jpg", kPhoto);
  fs::create_symlink("nowhere", box_->dir() / "2013-05-12_1422-001.jpg");
  Outcome r = box_->run({"IMG_0001.jpg"});
  EXPECT_EQ(r.out, "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\nERROR: file 2013-05-12_1422-001.jpg already exists\n");
  EXPECT_EQ(r.err, "");
  auto names = box_->listing();
  EXPECT_EQ(names["2013-05-12_1422-001.jpg"], "-> nowhere");
  EXPECT_EQ(names["IMG_0001.jpg"], kPhoto);
  EXPECT_EQ(names.size(), 2u);
  expectStored(*box_, {{"IMG_0001.jpg", kPhoto}, {"2013-05-12_1422-001.jpg", "-> nowhere"}});
}

// A photo of a trip, told apart from the others by its description.
std::string tripPhoto(int k) {
  exiftest::Exif exif(k % 2 == 0);
  exif.ifd0.ascii(0x010E, "on the coast, " + std::to_string(k));
  exif.exifIfd().ascii(0x9003, "2013:05:12 14:22:33", true);
  return exiftest::jpeg(exif.data());
}

const std::string kTaken = "2013-05-12_1422-007.jpg";
const std::string kForeign = "somebody else's";

// A folder of a few hundred photos with long names, written through the
// mount, and somebody else's file at one of their new names.
struct Trip {
  std::map<std::string, std::string> photos;
  std::vector<std::string> names;              // as a shell orders *.JPG
  std::string record;                          // what a run over them prints
  std::map<std::string, std::string> targets;  // each photo's new name
  std::map<std::string, std::string> after;    // the folder once they are renamed
};

Trip makeTrip(const Sandbox& box, int count) {
  Trip trip;
  box.write(kTaken, kForeign);
  trip.after[kTaken] = kForeign;
  for (int k = 1; k <= count; ++k) {
    char name[64], target[64];
    std::snprintf(name, sizeof name, "Trip to the coast %04d.JPG", k);
    std::snprintf(target, sizeof target, "2013-05-12_1422-%03d.jpg", k % 1000);
    std::string bytes = tripPhoto(k);
    box.write(name, bytes);
    trip.photos[name] = bytes;
    trip.names.push_back(name);
    trip.targets[name] = target;
    trip.record += std::string(name) + "-> " + target + "\n";
    if (target == kTaken) {
      trip.record += "ERROR: file " + kTaken + " already exists\n";
      trip.after[name] = bytes;
    } else {
      trip.after[target] = bytes;
    }
  }
  return trip;
}

// Renamed in one run. A FAT folder of many long names makes each call of
// fusefat slow, and a cloud drive uploads each file after photonym has moved
// on.
TEST_P(OnFileSystem, ManyPhotosInOneFolder) {
  Trip trip = makeTrip(*box_, fs_->kind().crowd);
  Outcome r = box_->run(trip.names, {}, std::chrono::seconds(300));
  EXPECT_EQ(r.out, trip.record);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(differences(trip.after, box_->listing()), "") << "through the mount";
  expectStored(*box_, trip.after);
}

// rclone (1.60) with its write cache mixes up a file in its cache that is
// renamed while other processes open it: before its upload it may lose it
// (three readers and one plain rename show it), and after, as long as the
// cache holds the file, it may serve it as zeros of its size, or a read of it
// fails (one plain mv and a few plain cp show it, and rclone logs "already
// open in the cache"). A file in the cloud alone, not in the cache, is read
// right. Where several processes work at once, the photos are therefore
// uploaded first and the mount made again over an empty cache, as photos
// already in the cloud are.
void uploadFirst(Mounted& fs) {
  try {
    fs.settle();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
}

// photonym, then photonym-undo on its record: every name back with the same
// bytes, through the mount and in the store beneath it, and nothing left
// over. Among the photos: hostile names, those the file system can hold; a
// name that one rename frees and another takes; an argument given twice; and
// a name that is taken again before the undo, which keeps its newcomer.
TEST_P(OnFileSystem, RoundTripWithPhotonymUndo) {
  std::vector<std::string> args;
  for (const char* name : {"IMG_0042.JPG", "a, b.jpg", "a : b.jpg", "a-> b.jpg", "\"q\".jpg", "caf\xC3\xA9.jpg",
                           "x\ny.jpg", "\x1b[2Jred.jpg",
                           "C\x9b"
                           "31m.jpg",
                           "IGNORE: x.jpg", "sub/DSC.jpg"}) {
    box_->write(name, kPhoto);
    std::error_code refused;  // a name the file system cannot hold
    if (fs::exists(fs::symlink_status(box_->dir() / name, refused))) args.push_back(name);
  }
  box_->write("x/2013-05-12_1422-001.jpg", kOther);
  box_->write("x/DSC.jpg", kPhoto);
  for (const char* name : {"x/2013-05-12_1422-001.jpg", "x/DSC.jpg", "IMG_0042.JPG"}) args.push_back(name);
  auto before = box_->listing();
  Outcome renamed = box_->run(args);
  ASSERT_EQ(renamed.status, 0);
  EXPECT_EQ(renamed.err, "");
  std::ofstream(box_->root() / "record.log", std::ios::binary) << renamed.out;
  box_->write("IMG_0042.JPG", "a newcomer");
  Outcome undone = box_->undo({"../record.log"});
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(undone.err, "");
  EXPECT_NE(undone.out.find("2013-05-12_1422-042.jpg-> IMG_0042.JPG\nERROR: file IMG_0042.JPG already exists\n"),
            std::string::npos)
      << undone.out;
  auto after = before;
  after["IMG_0042.JPG"] = "a newcomer";
  after["2013-05-12_1422-042.jpg"] = kPhoto;
  EXPECT_EQ(differences(after, box_->listing()), "") << "through the mount; the undo said:\n" << undone.out;
  expectStored(*box_, after);
}

// photonym, photonym-sidecars, then photonym-undo on both records: the RAW
// file and the sidecars beside each photo follow it and come back, with the
// same bytes, through the mount and in the store beneath it. Names are
// compared byte for byte, on a file system that takes them in either letter
// case too: img_0042.aae is no companion of IMG_0042.JPG.
TEST_P(OnFileSystem, SidecarsFollowAndComeBack) {
  const std::map<std::string, std::string> files = {
      {"IMG_0042.JPG", kPhoto},          {"IMG_0042.CR2", "raw"},          {"IMG_0042.JPG.xmp", "edits"},
      {"IMG_0042.CR2.pp3", "develop"},   {"img_0042.aae", "another's"},    {"IMG_00421.CR2", "longer"},
      {"sub/DSC_0001.JPG", kOther},      {"sub/DSC_0001.NEF", "raw"},      {"sub/2014-07-19_1803-001.xmp", "taken"},
      {"sub/DSC_0001.xmp", "stays, its name taken"}};
  for (const auto& [name, bytes] : files) box_->write(name, bytes);
  auto before = box_->listing();
  Outcome renamed = box_->run({"IMG_0042.JPG", "sub/DSC_0001.JPG"});
  ASSERT_EQ(renamed.status, 0);
  std::ofstream(box_->root() / "renamed.log", std::ios::binary) << renamed.out;
  Outcome sidecars = box_->sidecars({"../renamed.log"});
  EXPECT_EQ(sidecars.status, 0);
  EXPECT_EQ(sidecars.err, "");
  EXPECT_EQ(sidecars.out,
            "IMG_0042.CR2-> 2013-05-12_1422-042.CR2\n"
            "IMG_0042.CR2.pp3-> 2013-05-12_1422-042.CR2.pp3\n"
            "IMG_0042.JPG.xmp-> 2013-05-12_1422-042.jpg.xmp\n"
            "sub/DSC_0001.NEF-> sub/2014-07-19_1803-001.NEF\n"
            "sub/DSC_0001.xmp-> sub/2014-07-19_1803-001.xmp\n"
            "ERROR: file sub/2014-07-19_1803-001.xmp already exists\n");
  std::map<std::string, std::string> after = {
      {"2013-05-12_1422-042.jpg", kPhoto},         {"2013-05-12_1422-042.CR2", "raw"},
      {"2013-05-12_1422-042.jpg.xmp", "edits"},    {"2013-05-12_1422-042.CR2.pp3", "develop"},
      {"img_0042.aae", "another's"},               {"IMG_00421.CR2", "longer"},
      {"sub/", ""},                                {"sub/2014-07-19_1803-001.jpg", kOther},
      {"sub/2014-07-19_1803-001.NEF", "raw"},      {"sub/2014-07-19_1803-001.xmp", "taken"},
      {"sub/DSC_0001.xmp", "stays, its name taken"}};
  EXPECT_EQ(differences(after, box_->listing()), "") << "through the mount";
  expectStored(*box_, after);
  std::ofstream(box_->root() / "sidecars.log", std::ios::binary) << sidecars.out;
  Outcome undone = box_->undo({"../renamed.log", "../sidecars.log"});
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(undone.err, "");
  EXPECT_EQ(differences(before, box_->listing()), "") << "through the mount; the undo said:\n" << undone.out;
  expectStored(*box_, before);
}

// The record of a run killed part way, a log of both streams, names every
// file the run renamed: the undo gives each its name back.
TEST_P(OnFileSystem, UndoOfARunKilledPartWay) {
  std::vector<std::string> names;
  for (int k = 0; k < 120; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "DSC_%04d.JPG", k);
    names.push_back(name);
    box_->write(name, tripPhoto(k));
  }
  uploadFirst(*fs_);
  auto before = box_->listing();
  photonymtest::Launch both;
  both.errToOut = true;
  std::string record = photonymtest::runKilledPartWay(box_->dir(), names, both).record;
  std::ofstream(box_->root() / "record.log", std::ios::binary) << record;
  Outcome undone = box_->undo({"../record.log"});
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(undone.err, "");
  EXPECT_EQ(differences(before, box_->listing()), "") << "through the mount";
  expectStored(*box_, before);
}

// Renamed by four runs at once, as when photonym is started on the folder
// again before the first run is done: each photo ends at its new name, and
// what each run reported agrees with that.
TEST_P(OnFileSystem, ManyPhotosByFourRunsAtOnce) {
  Trip trip = makeTrip(*box_, fs_->kind().crowd);
  uploadFirst(*fs_);
  const Sandbox notes;  // the runs' records, on the local disk as in the round
  std::vector<pid_t> runs;
  std::vector<fs::path> records;
  for (int k = 0; k < 4; ++k) {
    photonymtest::Launch how;
    how.out = notes.root() / ("run" + std::to_string(k) + ".log");
    how.errToOut = true;
    records.push_back(how.out);
    runs.push_back(photonymtest::spawnPhotonym(box_->dir(), trip.names, how));
  }
  for (pid_t pid : runs) EXPECT_EQ(photonymtest::waitFor(pid, std::chrono::seconds(300)), 0);
  photonymtest::Round round{trip.photos, {{kTaken, kForeign}}, {}, fs_->kind().zerosWhileRenaming};
  for (const fs::path& record : records) round.records.push_back(photonymtest::readAll(record));
  // Where the file system may read a photo as zeros, one that every run read
  // so stays where it was (checkRound tells a misread from a failure).
  std::map<std::string, std::string> after = trip.after;
  for (const auto& [name, bytes] : trip.photos) {
    std::string misread = "IGNORE: data is not a jpg file, " + name + "\n";
    std::size_t misreadBy = 0;
    for (const std::string& record : round.records) misreadBy += record.find(misread) != std::string::npos;
    if (!round.zerosWhileRenaming || misreadBy < round.records.size()) continue;
    // The foreign file at a taken target stays whatever the photo's fate.
    if (trip.targets[name] != kTaken) after.erase(trip.targets[name]);
    after[name] = bytes;
  }
  {
    SCOPED_TRACE("through the mount");
    std::map<std::string, std::string> shown = box_->listing();
    EXPECT_EQ(differences(after, shown), "");
    photonymtest::checkRound(round, shown);
  }
  {
    SCOPED_TRACE("in the store beneath the mount");
    std::map<std::string, std::string> kept = stored(*box_);
    EXPECT_EQ(differences(after, kept), "");
    photonymtest::checkRound(round, kept);
  }
}

// Several photonym processes over colliding target names while an intruder
// creates files at target names: every photo is there exactly once, the
// intruder's files are unchanged, and what each run reported was done, both
// through the mount and in the store beneath it.
TEST_P(OnFileSystem, NoPhotoIsLostUnderConcurrency) {
  std::mt19937 random(11);
  photonymtest::Round round = photonymtest::playRound(*box_, 4, 48, random, [&] { uploadFirst(*fs_); });
  round.zerosWhileRenaming = fs_->kind().zerosWhileRenaming;
  {
    SCOPED_TRACE("through the mount");
    photonymtest::checkRound(round, box_->listing());
  }
  {
    SCOPED_TRACE("in the store beneath the mount");
    photonymtest::checkRound(round, stored(*box_));
  }
  std::printf("%s: %zu intruder files\n", GetParam().c_str(), round.intruded.size());
}

// A network mount whose answers to renames are lost after the server made
// them (here slowfs, which answers EIO to every rename it makes, as a mount
// whose connection dropped would): photonym counts each as done, says on
// standard error what the file system answered and gives the photo its mode,
// and photonym-undo on the log of both streams gives every name back.
TEST(LostAnswers, ARenameThatTookEffectCountsAsDone) {
#ifndef PHOTONYM_SLOWFS
  GTEST_SKIP() << "not run: slowfs is not built (libfuse3-dev)";
#else
  const Kind lost{.name = "slowfs_lost_answers",
                  .mount = {PHOTONYM_SLOWFS, "-f", "--delay=0", "--lose-rename-answers", "{folder}", "{mnt}"},
                  .driver = photonymtest::Driver::kForeground,
                  .store = photonymtest::Store::kFolder};
  std::string why = photonymtest::whyNotMountable(lost);
  if (!why.empty()) GTEST_SKIP() << "not run: " << why;
  fs::create_directories(PHOTONYM_FS_SCRATCH);
  std::string scratch = PHOTONYM_FS_SCRATCH "/lost-XXXXXX";
  ASSERT_NE(mkdtemp(scratch.data()), nullptr);
  {
    Mounted mounted(lost, scratch);
    Sandbox box(mounted.mountPoint());
    box.write("IMG_0042.JPG", kPhoto, fs::perms(0600));
    box.write("holiday.jpg", kOther);
    auto before = box.listing();
    photonymtest::Launch both;
    both.errToOut = true;
    const std::string answered =
        "WARNING: the rename took effect, though the file system answered: Input/output error\n";
    Outcome r = box.run({"IMG_0042.JPG", "holiday.jpg"}, both);
    EXPECT_EQ(r.out, "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\n" + answered + "holiday.jpg-> 2014-07-19_1803-001.jpg\n" +
                         answered);
    EXPECT_EQ(r.status, 0);
    const std::map<std::string, std::string> renamed = {{"2013-05-12_1422-042.jpg", kPhoto},
                                                        {"2014-07-19_1803-001.jpg", kOther}};
    EXPECT_EQ(box.listing(), renamed);
    EXPECT_EQ(box.mode("2013-05-12_1422-042.jpg"), 0644u);
    EXPECT_EQ(differences(renamed, mounted.stored(box.dir())), "");
    // The kernel keeps the names it knew before the lost answers for a
    // second, as a mount's cache would: the undo comes later, as a user's.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::ofstream(box.root() / "record.log", std::ios::binary) << r.out;
    Outcome undone = box.undo({"../record.log"}, both);
    EXPECT_EQ(undone.out, "2014-07-19_1803-001.jpg-> holiday.jpg\n" + answered +
                              "2013-05-12_1422-042.jpg-> IMG_0042.JPG\n" + answered);
    EXPECT_EQ(box.listing(), before);
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
#endif
}

// A folder of the file-system tests' own for one test, which mounts there
// what it changes or ends; removed afterwards.
class OwnScratch {
 public:
  explicit OwnScratch(const std::string& name) {
    fs::create_directories(PHOTONYM_FS_SCRATCH);
    std::string tmpl = PHOTONYM_FS_SCRATCH "/" + name + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl);
    path_ = tmpl;
  }
  ~OwnScratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  OwnScratch(const OwnScratch&) = delete;
  OwnScratch& operator=(const OwnScratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

#ifdef PHOTONYM_SLOWFS
// slowfs over a folder with `options`, as a kind of mount of its own.
Kind slowfsKind(const char* name, std::vector<std::string> options) {
  std::vector<std::string> mount = {PHOTONYM_SLOWFS, "-f"};
  mount.insert(mount.end(), options.begin(), options.end());
  mount.insert(mount.end(), {"{folder}", "{mnt}"});
  return Kind{
      .name = name, .mount = mount, .driver = photonymtest::Driver::kForeground, .store = photonymtest::Store::kFolder};
}
#endif

// A share whose server fails while it lists a folder, and loses the answers
// to renames (slowfs): the kernel still shows the old name of each photo it
// renamed, and the listing that would tell otherwise cannot be read. Whether
// the rename took effect is not known, and photonym says so; photonym-undo
// gives the name back.
TEST(LostAnswers, AListingThatFailsProvesNothing) {
#ifndef PHOTONYM_SLOWFS
  GTEST_SKIP() << "not run: slowfs is not built (libfuse3-dev)";
#else
  const Kind failing = slowfsKind("slowfs_failing_listings", {"--delay=0", "--lose-rename-answers", "--fail-listings"});
  std::string why = photonymtest::whyNotMountable(failing);
  if (!why.empty()) GTEST_SKIP() << "not run: " << why;
  OwnScratch scratch("failing");
  Mounted mounted(failing, scratch.path());
  Sandbox box(mounted.mountPoint());
  box.write("IMG_0042.JPG", kPhoto);
  photonymtest::Launch both;
  both.errToOut = true;
  const std::string notKnown = "WARNING: it is not known whether the rename took effect: Input/output error\n";
  Outcome r = box.run({"IMG_0042.JPG"}, both);
  EXPECT_EQ(r.out, "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\n" + notKnown);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(differences({{"2013-05-12_1422-042.jpg", kPhoto}}, mounted.stored(box.dir())), "");
  // The undo comes later, as a user's, once the kernel has let go of the old name.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::ofstream(box.root() / "record.log", std::ios::binary) << r.out;
  Outcome undone = box.undo({"../record.log"}, both);
  EXPECT_EQ(undone.out, "2013-05-12_1422-042.jpg-> IMG_0042.JPG\n" + notKnown);
  EXPECT_EQ(differences({{"IMG_0042.JPG", kPhoto}}, mounted.stored(box.dir())), "");
#endif
}

// Writes zeros to `file` until the file system has no room left.
void fillUp(const fs::path& file) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::string block(4096, '\0');
  while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
  }
  if (fd >= 0) close(fd);
}

// unionfs-fuse (copy on write) over a card's photos in a lower branch, its
// upper branch a tmpfs without room: the rename of a photo, which copies it
// up, fails, and unionfs-fuse leaves an empty file of the photo's name in the
// upper branch, which hides the photo below. photonym tells each failure and
// changes nothing beneath: the lower branch keeps every photo. Room made is
// not enough; once those empty files are deleted in the upper branch itself,
// the photos show again and a second run renames them. The kernel is told to
// keep no names or attributes of the mount, as it would for a second.
TEST(FullUpperBranch, PhotosComeBackOnceTheEmptyFilesAreDeleted) {
  const Kind upperKind{.name = "unionfs_upper",
                       .mount = {"mount", "-t", "tmpfs", "-o", "size=1M", "tmpfs", "{mnt}"},
                       .store = photonymtest::Store::kMemory,
                       .fuse = false};
  std::string why = photonymtest::whyNotMountable(upperKind);
  fs::create_directories(PHOTONYM_FS_SCRATCH);
  std::string scratch = PHOTONYM_FS_SCRATCH "/union-XXXXXX";
  ASSERT_NE(mkdtemp(scratch.data()), nullptr);
  const fs::path lower = fs::path(scratch) / "unionfs" / "folder";
  const fs::path upper = fs::path(scratch) / "unionfs_upper" / "mnt";
  const Kind unionKind{.name = "unionfs",
                       .mount = {"unionfs", "-f", "-o", "cow,entry_timeout=0,attr_timeout=0",
                                 upper.string() + "=RW:" + lower.string() + "=RO", "{mnt}"},
                       .driver = photonymtest::Driver::kForeground,
                       .store = photonymtest::Store::kFolder};
  if (why.empty()) why = photonymtest::whyNotMountable(unionKind);
  if (!why.empty()) {
    fs::remove_all(scratch);
    GTEST_SKIP() << "not run: " << why;
  }
  {
    Mounted upperBranch(upperKind, scratch);
    Mounted mounted(unionKind, scratch);
    const std::map<std::string, std::string> card = {{"IMG_0001.JPG", kPhoto}, {"DSC.jpg", kOther}};
    for (const auto& [name, bytes] : card) {
      fs::create_directories(lower / "card");
      std::ofstream(lower / "card" / name, std::ios::binary) << bytes;
    }
    fs::create_directories(upper / "card");
    fillUp(upper / "fill");
    const fs::path dir = mounted.mountPoint() / "card";
    auto run = [&](const std::string& record) {
      photonymtest::Launch both;
      both.out = fs::path(scratch) / record;  // beside the mount
      both.errToOut = true;
      EXPECT_EQ(photonymtest::waitFor(photonymtest::spawnPhotonym(dir, {"IMG_0001.JPG", "DSC.jpg"}, both)), 0);
      return photonymtest::readAll(both.out);
    };
    EXPECT_EQ(run("first.log"),
              "IMG_0001.JPG-> 2013-05-12_1422-001.jpg\nrename error: No space left on device\n"
              "DSC.jpg-> 2014-07-19_1803-001.jpg\nrename error: No space left on device\n");
    EXPECT_EQ(differences(card, photonymtest::listTree(lower / "card")), "") << "in the lower branch";
    const std::map<std::string, std::string> hidden = {{"IMG_0001.JPG", ""}, {"DSC.jpg", ""}};
    EXPECT_EQ(differences(hidden, photonymtest::listTree(dir)), "") << "through the mount";
    fs::remove(upper / "fill");
    EXPECT_EQ(differences(hidden, photonymtest::listTree(dir)), "") << "through the mount, with room made";
    for (const auto& [name, bytes] : card) fs::remove(upper / "card" / name);
    EXPECT_EQ(differences(card, photonymtest::listTree(dir)), "") << "through the mount, the empty files deleted";
    EXPECT_EQ(run("second.log"), "IMG_0001.JPG-> 2013-05-12_1422-001.jpg\nDSC.jpg-> 2014-07-19_1803-001.jpg\n");
    const std::map<std::string, std::string> renamed = {{"2013-05-12_1422-001.jpg", kPhoto},
                                                        {"2014-07-19_1803-001.jpg", kOther}};
    EXPECT_EQ(differences(renamed, photonymtest::listTree(dir)), "") << "through the mount, after the second run";
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

// rclone serving `share` over WebDAV, on a free port of the loopback
// interface, for as long as the object lives; listed in `home` for
// release.sh.
class WebDavServer {
 public:
  WebDavServer(const fs::path& share, const fs::path& home) {
    fs::create_directories(home);
    fs::path log = home / "log";
    pid_ = photonymtest::spawnDriver(
        {"rclone", "serve", "webdav", "--config", "/dev/null", "--addr", "127.0.0.1:0", share.string()}, log);
    std::ofstream(home / "daemons", std::ios::app) << pid_ << ' ' << photonymtest::startTimeOf(pid_) << '\n';
    const std::string started = "started on http://127.0.0.1:";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (std::string said; port_ == 0; said = photonymtest::readAll(log)) {
      std::size_t at = said.find(started);
      if (at != std::string::npos) port_ = std::atoi(said.c_str() + at + started.size());
      if (port_ == 0 && (std::chrono::steady_clock::now() > deadline ||
                         photonymtest::endsWithin(pid_, std::chrono::milliseconds(20))))
        throw std::runtime_error("rclone serve webdav did not start: " + said);
    }
  }
  ~WebDavServer() {
    kill(pid_, SIGTERM);
    if (!photonymtest::endsWithin(pid_, std::chrono::seconds(10))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  WebDavServer(const WebDavServer&) = delete;
  WebDavServer& operator=(const WebDavServer&) = delete;
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A WebDAV share through rclone mount, whose answer to a MOVE is lost after
// the server made it: rclone tries again, is refused (412: nothing is at the
// old name) and answers EIO, and its own listing then shows neither name for
// minutes. Nothing that the mount shows tells whether the rename took
// effect, and photonym says so; photonym-undo, through the mount made again,
// gives the photo its name back.
TEST(LostAnswers, AWebDavMoveWhoseAnswerIsLost) {
  const Kind probe{.name = "webdav", .mount = {"rclone"}, .driver = photonymtest::Driver::kForeground};
  std::string why = photonymtest::whyNotMountable(probe);
  if (!why.empty()) GTEST_SKIP() << "not run: " << why;
  OwnScratch scratch("webdav");
  const fs::path share = scratch.path() / "webdav" / "folder", photos = share / "photos";
  fs::create_directories(photos);
  std::ofstream(photos / "IMG_0042.JPG", std::ios::binary) << kPhoto;
  WebDavServer server(share, scratch.path() / "server");
  photonymtest::LossyProxy proxy(server.port());
  const Kind dav{.name = "webdav",
                 .mount = {"env", "RCLONE_CONFIG_DAV_TYPE=webdav",
                           "RCLONE_CONFIG_DAV_URL=http://127.0.0.1:" + std::to_string(proxy.port()) + "/",
                           "RCLONE_CONFIG_DAV_VENDOR=other", "rclone", "mount", "--config", "/dev/null", "--cache-dir",
                           "{cache}", "dav:", "{mnt}"},
                 .driver = photonymtest::Driver::kForeground,
                 .store = photonymtest::Store::kFolder};
  photonymtest::Launch both;
  both.out = scratch.path() / "record.log";
  both.errToOut = true;
  {
    Mounted mounted(dav, scratch.path());
    EXPECT_EQ(
        photonymtest::waitFor(photonymtest::spawnPhotonym(mounted.mountPoint() / "photos", {"IMG_0042.JPG"}, both)), 0);
  }
  EXPECT_TRUE(proxy.answerLost());
  EXPECT_EQ(photonymtest::readAll(both.out),
            "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\n"
            "WARNING: it is not known whether the rename took effect: Input/output error\n");
  EXPECT_EQ(differences({{"2013-05-12_1422-042.jpg", kPhoto}}, photonymtest::listTree(photos)), "");
  photonymtest::Launch undo;
  undo.program = PHOTONYM_UNDO_BINARY;
  undo.out = scratch.path() / "undone.log";
  undo.errToOut = true;
  {
    Mounted again(dav, scratch.path());
    EXPECT_EQ(
        photonymtest::waitFor(photonymtest::spawnPhotonym(again.mountPoint() / "photos", {both.out.string()}, undo)),
        0);
  }
  EXPECT_EQ(photonymtest::readAll(undo.out), "2013-05-12_1422-042.jpg-> IMG_0042.JPG\n");
  EXPECT_EQ(differences({{"IMG_0042.JPG", kPhoto}}, photonymtest::listTree(photos)), "");
}

// The daemon of a mount killed after it made a rename and before it
// answered (here slowfs, which ends at that instant): the rename's outcome
// cannot be known through the mount, which is gone. photonym says so on
// standard error and does not tell the rename as refused, and the run ends
// with the word that a file system went away, and status 1; photonym-undo
// tries the line: in the store the photo has its new name, and the undo there
// gives it its name back. The kernel keeps the old name's attributes for a
// while after the rename's lookup: a daemon slow to answer (200 ms) leaves
// that look on the dead mount to seem to find the photo still there.
class DaemonVanishes : public ::testing::TestWithParam<const char*> {};

TEST_P(DaemonVanishes, ARenameWhoseDaemonIsGoneIsNotToldAsRefused) {
#ifndef PHOTONYM_SLOWFS
  GTEST_SKIP() << "not run: slowfs is not built (libfuse3-dev)";
#else
  const Kind vanishing =
      slowfsKind("slowfs_vanishing", {std::string("--delay=") + GetParam(), "--vanish-after-rename"});
  std::string why = photonymtest::whyNotMountable(vanishing);
  if (!why.empty()) GTEST_SKIP() << "not run: " << why;
  OwnScratch scratch("vanishing");
  fs::path record = scratch.path() / "record.log";  // beside the mount, which goes
  Mounted mounted(vanishing, scratch.path());
  fs::path store;
  {
    Sandbox box(mounted.mountPoint());
    box.write("IMG_0042.JPG", kPhoto);
    store = mounted.storeFolder(box.dir());
    photonymtest::Launch both;
    both.out = record;
    both.errToOut = true;
    Outcome r = box.run({"IMG_0042.JPG"}, both);
    EXPECT_EQ(r.out,
              "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\n"
              "WARNING: it is not known whether the rename took effect: Software caused connection abort\n"
              "ERROR: a file system went away during the run: Software caused connection abort\n");
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_EQ(differences({{"2013-05-12_1422-042.jpg", kPhoto}}, photonymtest::listTree(store)), "");
  photonymtest::Launch undo;
  undo.program = PHOTONYM_UNDO_BINARY;
  undo.out = scratch.path() / "undone.log";
  EXPECT_EQ(photonymtest::waitFor(photonymtest::spawnPhotonym(store, {record.string()}, undo)), 0);
  EXPECT_EQ(photonymtest::readAll(undo.out), "2013-05-12_1422-042.jpg-> IMG_0042.JPG\n");
  EXPECT_EQ(differences({{"IMG_0042.JPG", kPhoto}}, photonymtest::listTree(store)), "");
#endif
}

INSTANTIATE_TEST_SUITE_P(Delays, DaemonVanishes, ::testing::Values("0", "200"),
                         [](const auto& p) { return std::string("delay_") + p.param + "ms"; });

// photonym (or `program`) over `names` in `dir`, with its record (both
// streams) written into a pipe that holds little: the run waits on its
// record wherever the test stops reading it, before the rename of the line
// it writes.
class RunOnAPipe {
 public:
  RunOnAPipe(const fs::path& dir, const std::vector<std::string>& names,
             const fs::path& program = photonymtest::kPhotonymBinary) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    if (fcntl(fds[1], F_SETPIPE_SZ, 4096) <= 0) throw std::runtime_error("F_SETPIPE_SZ");
    photonymtest::Launch how;
    how.program = program;
    how.outFd = fds[1];
    how.errToOut = true;
    pid_ = photonymtest::spawnPhotonym(dir, names, how);
    close(fds[1]);
    from_ = fds[0];
  }
  ~RunOnAPipe() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(from_);
  }
  RunOnAPipe(const RunOnAPipe&) = delete;
  RunOnAPipe& operator=(const RunOnAPipe&) = delete;

  // Reads the record until it holds `lines` lines.
  void readLines(long lines) {
    while (std::count(record_.begin(), record_.end(), '\n') < lines)
      if (!readSome()) throw std::runtime_error("the run ended early: " + record_);
  }
  // Reads what the pipe holds, or waits for more; false at its end.
  bool readSome() {
    char chunk[4096];
    ssize_t n = read(from_, chunk, sizeof chunk);
    if (n > 0) record_.append(chunk, static_cast<std::size_t>(n));
    return n > 0;
  }
  // Waits until one of the run's threads (its main thread alone where
  // `mainThread`) waits in the kernel in a function whose name holds `where`.
  void waitUntilWaitingIn(const std::string& where, bool mainThread) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const fs::path tasks = "/proc/" + std::to_string(pid_) + "/task";
    for (;;) {
      std::error_code gone;
      for (const auto& task : fs::directory_iterator(tasks, gone)) {
        if (mainThread && task.path().filename() != std::to_string(pid_)) continue;
        if (photonymtest::readAll(task.path() / "wchan").find(where) != std::string::npos) return;
      }
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("the run never waited in " + where + "; it wrote: " + record_);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Reads the record to its end and waits for the run: its exit status.
  int finish() {
    while (readSome()) {
    }
    int status = photonymtest::waitFor(pid_, std::chrono::seconds(300));
    pid_ = -1;
    return status;
  }
  const std::string& record() const { return record_; }

 private:
  pid_t pid_ = -1;
  int from_ = -1;
  std::string record_;
};

// How a mount goes away in the middle of a run: its daemon killed, or its
// daemon hung and the mount's connection aborted by the user.
enum class GoneBy { kKill, kFreeze };

std::string nameOf(GoneBy how) { return how == GoneBy::kKill ? "killed" : "frozen"; }

// The kinds whose daemon is ended here: slowfs, sshfs and rclone.
Kind goneKind(const std::string& name) {
#ifdef PHOTONYM_SLOWFS
  if (name == "slowfs") return slowfsKind("slowfs_gone", {"--delay=1"});
#endif
  for (const Kind& k : kinds())
    if (k.name == name) return k;
  return Kind{.name = "slowfs_not_built", .mount = {"slowfs"}, .driver = photonymtest::Driver::kForeground};
}

// The store beneath a mount that went away holds what the run's record says:
// a photo whose rename was refused, or that was passed over, at its old name;
// one renamed at its new one; one whose rename's outcome is not known at
// either. Only a rename under way when the mount went may be not known.
void expectAsRecorded(const std::string& record, const std::map<std::string, std::string>& photos,
                      const std::map<std::string, std::string>& stored, GoneBy how) {
  std::vector<std::string> lines;
  std::istringstream in(record);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto at = [&](const std::string& name, const std::string& bytes) {
    auto found = stored.find(name);
    return found != stored.end() && found->second == bytes;
  };
  const std::string ignored = "IGNORE: ", refused = "rename error: ", notKnown = "WARNING: it is not known";
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.rfind(ignored, 0) == 0) {
      std::string name = photonymtest::photoNamedAtTheEnd(line, photos);
      EXPECT_TRUE(photos.count(name) && at(name, photos.at(name))) << line;
      continue;
    }
    if (line.rfind("ERROR: a file system went away", 0) == 0) continue;
    std::size_t arrow = line.find("-> ");
    if (arrow == std::string::npos || !photos.count(line.substr(0, arrow))) {
      ADD_FAILURE() << "a line that follows no file's line: " << line;
      continue;
    }
    std::string from = line.substr(0, arrow), to = line.substr(arrow + 3);
    const std::string& bytes = photos.at(from);
    const std::string next = k + 1 < lines.size() ? lines[k + 1] : "";
    if (next.rfind(refused, 0) == 0) {
      // The request never reached the daemon.
      EXPECT_EQ(next, refused + "Transport endpoint is not connected") << line;
      EXPECT_TRUE(at(from, bytes)) << line << ", refused, and " << from << " is not the photo";
      ++k;
    } else if (next.rfind(notKnown, 0) == 0) {
      EXPECT_EQ(how, GoneBy::kFreeze) << "no rename was under way when the daemon was killed: " << line;
      EXPECT_EQ(next, notKnown + " whether the rename took effect: Software caused connection abort") << line;
      EXPECT_TRUE(at(from, bytes) != at(to, bytes)) << line << ": the photo is at one of its names";
      ++k;
    } else {
      EXPECT_TRUE(at(to, bytes)) << line << ", and " << to << " is not the photo";
    }
  }
}

class MountGoesAway : public ::testing::TestWithParam<std::tuple<std::string, GoneBy>> {};

struct RunThatMetAnEnd {
  int status;
  std::string record;
};

// `program` over `arguments` in `dir` on the mount, whose daemon is ended
// by `how` once the run waits on its record after its first lines; a
// stopped daemon is ended whatever happens, so that the mount can go.
RunThatMetAnEnd runWhileTheMountGoes(const Mounted& mounted, const fs::path& dir,
                                     const std::vector<std::string>& arguments, const fs::path& program, GoneBy how,
                                     const fs::path& scratch) {
  std::string connection = photonymtest::FuseControl::connectionOf(mounted.mountPoint());
  std::unique_ptr<photonymtest::FuseControl> control;
  if (how == GoneBy::kFreeze) control = std::make_unique<photonymtest::FuseControl>(scratch / "fusectl");
  RunOnAPipe run(dir, arguments, program);
  struct Ended {
    const Mounted& mounted;
    ~Ended() { mounted.signalDrivers(SIGKILL); }
  } ended{mounted};
  run.readLines(10);
  run.waitUntilWaitingIn("pipe_write", true);
  if (how == GoneBy::kKill) {
    mounted.signalDrivers(SIGKILL);
  } else {
    mounted.signalDrivers(SIGSTOP);
    run.readSome();
    run.waitUntilWaitingIn("request_wait_answer", false);
    control->abort(connection);
  }
  int status = run.finish();
  return {status, run.record()};
}

// The record of a run during which a file system went away ends with one
// line that says so, and the run with status 1.
void expectGoneSaidOnceAtTheEnd(const std::string& record, int status) {
  EXPECT_EQ(status, 1) << record;
  const std::string gone = "ERROR: a file system went away during the run: ";
  std::size_t last = record.rfind('\n', record.size() - 2) + 1;
  EXPECT_EQ(record.find(gone), last) << "said once, at the end: " << record;
  EXPECT_TRUE(record.substr(last) == gone + "Transport endpoint is not connected\n" ||
              record.substr(last) == gone + "Software caused connection abort\n")
      << record.substr(last);
}

// A mount gone in the middle of a run, read ahead of many photos: the run
// goes on to its end and gives every photo its lines, tells the renames that
// never reached the daemon as refused, says once at the end that a file
// system went away, and ends with status 1. photonym-undo on its record, in
// the store beneath the mount, gives every photo its old name back.
TEST_P(MountGoesAway, TheRunSaysSoAndTheUndoGivesEveryNameBack) {
  const auto& [kindName, how] = GetParam();
  const Kind kind = goneKind(kindName);
  std::string why = photonymtest::whyNotMountable(kind);
  if (!why.empty()) GTEST_SKIP() << "not run on " << kindName << ": " << why;
  OwnScratch scratch("gone");
  std::map<std::string, std::string> photos;
  std::vector<std::string> names;
  fs::path store;
  std::string record;
  int status = -1;
  {
    Mounted mounted(kind, scratch.path());
    Sandbox box(mounted.mountPoint());
    for (int k = 0; k < 200; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "DSC_%04d.JPG", k);
      names.push_back(name);
      photos[name] = tripPhoto(k);
      box.write(name, photos[name]);
    }
    mounted.settle();
    store = mounted.storeFolder(box.dir());
    RunThatMetAnEnd run =
        runWhileTheMountGoes(mounted, box.dir(), names, photonymtest::kPhotonymBinary, how, scratch.path());
    status = run.status;
    record = run.record;
  }
  expectGoneSaidOnceAtTheEnd(record, status);
  std::map<std::string, std::string> stored = photonymtest::listTree(store);
  expectAsRecorded(record, photos, stored, how);

  std::ofstream(scratch.path() / "record.log", std::ios::binary) << record;
  photonymtest::Launch undo;
  undo.program = PHOTONYM_UNDO_BINARY;
  undo.out = scratch.path() / "undone.log";
  undo.errToOut = true;
  EXPECT_EQ(photonymtest::waitFor(photonymtest::spawnPhotonym(store, {(scratch.path() / "record.log").string()}, undo)),
            0)
      << photonymtest::readAll(undo.out);
  EXPECT_EQ(differences(photos, photonymtest::listTree(store)), "") << "after the undo in the store";
}

// The same under photonym-undo, whose photos are at their date names: the
// run goes on to its end, tells the renames back that never reached the
// daemon as refused, says once at the end that a file system went away, and
// ends with status 1; in the store every photo is where its record says.
TEST_P(MountGoesAway, TheUndoSaysSoToo) {
  const auto& [kindName, how] = GetParam();
  const Kind kind = goneKind(kindName);
  std::string why = photonymtest::whyNotMountable(kind);
  if (!why.empty()) GTEST_SKIP() << "not run on " << kindName << ": " << why;
  OwnScratch scratch("gone_undo");
  std::map<std::string, std::string> photos;  // at their date names
  std::string given;                          // the record the undo is given
  fs::path store;
  std::string record;
  int status = -1;
  {
    Mounted mounted(kind, scratch.path());
    Sandbox box(mounted.mountPoint());
    for (int k = 0; k < 200; ++k) {
      char name[32], dated[32];
      std::snprintf(name, sizeof name, "DSC_%04d.JPG", k);
      std::snprintf(dated, sizeof dated, "2013-05-12_1422-%03d.jpg", k);
      photos[dated] = tripPhoto(k);
      box.write(dated, photos[dated]);
      given += std::string(name) + "-> " + dated + "\n";
    }
    std::ofstream(scratch.path() / "given.log", std::ios::binary) << given;
    mounted.settle();
    store = mounted.storeFolder(box.dir());
    RunThatMetAnEnd run = runWhileTheMountGoes(mounted, box.dir(), {(scratch.path() / "given.log").string()},
                                               PHOTONYM_UNDO_BINARY, how, scratch.path());
    status = run.status;
    record = run.record;
  }
  expectGoneSaidOnceAtTheEnd(record, status);
  expectAsRecorded(record, photos, photonymtest::listTree(store), how);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MountGoesAway,
                         ::testing::Combine(::testing::Values("slowfs", "sshfs", "rclone", "rclone_writes"),
                                            ::testing::Values(GoneBy::kKill, GoneBy::kFreeze)),
                         [](const auto& p) { return std::get<0>(p.param) + "_" + nameOf(std::get<1>(p.param)); });

INSTANTIATE_TEST_SUITE_P(Kinds, OnFileSystem, ::testing::ValuesIn(kindNames()), [](const auto& p) { return p.param; });
INSTANTIATE_TEST_SUITE_P(Kinds, WithSymlinks, ::testing::ValuesIn(kindNames(true)),
                         [](const auto& p) { return p.param; });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  FileSystems::instance = new FileSystems;
  ::testing::AddGlobalTestEnvironment(FileSystems::instance);
  int status = RUN_ALL_TESTS();
  // ctest counts a run as skipped by this line alone: a run that skips only
  // some kinds passes or fails on the others.
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  if (run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
    std::printf("Every file-system test was skipped.\n");
  return status;
}
