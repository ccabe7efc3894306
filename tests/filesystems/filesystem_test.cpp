// photonym on the file systems where photos are kept: FAT32 and exFAT as
// cameras write them, NTFS, xfs, btrfs and tmpfs. Each is made in an image on
// a loop device and mounted for real, the first three through FUSE (fusefat,
// exfat-fuse, ntfs-3g), which offer neither a no-replace rename nor, for FAT
// and exFAT, hard links. On each the rename table and a concurrency round run.
//
// Mounting needs root, loop devices and, for FUSE, /dev/fuse; without them
// the tests are skipped and say why. Every mount and loop device is released
// when the tests end, and release.sh releases what a killed run left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sandbox.h"
#include "stress_round.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using photonymtest::date;
using photonymtest::kPhoto;
using photonymtest::Outcome;
using photonymtest::photo;
using photonymtest::Sandbox;

// Runs a command; returns its exit status and, in `output`, what it printed.
int command(const std::vector<std::string>& argv, std::string* output = nullptr) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<char*> args;
  std::vector<std::string> copies = argv;
  for (std::string& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string text;
  char chunk[512];
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  close(fds[0]);
  if (output) *output = text;
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool onPath(const std::string& tool) { return command({"sh", "-c", "command -v " + tool}) == 0; }

// How one kind of file system is made and mounted.
struct Kind {
  const char* name;
  const char* imageSize;           // empty: no image (tmpfs)
  std::vector<std::string> mkfs;   // the image's path is appended
  std::vector<std::string> mount;  // the device and the mount point are appended
  bool fuse;
  bool modes;     // whether files keep the permission bits set on them
  bool symlinks;  // whether it can hold a symlink
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      // fusefat mounts read-only unless told rw+.
      {"fat32", "40M", {"mkfs.vfat", "-F", "32"}, {"fusefat", "-o", "rw+"}, true, false, false},
      {"exfat", "16M", {"mkfs.exfat"}, {"mount.exfat-fuse"}, true, false, false},
      // Without a user mapping, ntfs-3g shows every file with mode 0777.
      {"ntfs", "16M", {"mkfs.ntfs", "-F", "-Q"}, {"ntfs-3g"}, true, false, true},
      {"xfs", "320M", {"mkfs.xfs", "-q"}, {"mount"}, false, true, true},
      {"btrfs", "128M", {"mkfs.btrfs", "-q"}, {"mount"}, false, true, true},
      {"tmpfs", "", {}, {"mount", "-t", "tmpfs", "-o", "size=64M"}, false, true, true},
  };
  return all;
}

// One file system, mounted for as long as the object lives.
class Mounted {
 public:
  Mounted(const Kind& kind, const fs::path& scratch) : kind_(kind) {
    mountPoint_ = scratch / kind.name;
    fs::create_directories(mountPoint_);
    std::string device = "tmpfs";
    if (*kind.imageSize) {
      fs::path image = scratch / (std::string(kind.name) + ".img");
      check({"truncate", "-s", kind.imageSize, image.string()});
      std::vector<std::string> mkfs = kind.mkfs;
      mkfs.push_back(image.string());
      check(mkfs);
      std::string out;
      if (command({"losetup", "--find", "--show", image.string()}, &out) != 0) throw std::runtime_error(out);
      loop_ = out.substr(0, out.find('\n'));
      device = loop_;
    }
    std::vector<std::string> mount = kind.mount;
    mount.push_back(device);
    mount.push_back(mountPoint_.string());
    check(mount);
    mounted_ = true;
  }
  ~Mounted() {
    if (mounted_ && command({"umount", mountPoint_.string()}) != 0) command({"umount", "-l", mountPoint_.string()});
    if (!loop_.empty()) command({"losetup", "-d", loop_});
  }

  const Kind& kind() const { return kind_; }
  const fs::path& mountPoint() const { return mountPoint_; }

 private:
  static void check(const std::vector<std::string>& argv) {
    std::string out;
    if (command(argv, &out) != 0) throw std::runtime_error(argv[0] + " failed: " + out);
  }

  Kind kind_;
  fs::path mountPoint_;
  std::string loop_;
  bool mounted_ = false;
};

// Why file systems cannot be mounted here, or "" when they can.
std::string whyNotMountable(const Kind& kind) {
  if (geteuid() != 0) return "mounting file systems needs root";
  if (*kind.imageSize && access("/dev/loop-control", W_OK) != 0) return "no loop devices (/dev/loop-control)";
  if (kind.fuse && access("/dev/fuse", W_OK) != 0) return "no /dev/fuse";
  for (const std::string& tool : {kind.mkfs.empty() ? std::string("mount") : kind.mkfs[0], kind.mount[0]}) {
    if (!onPath(tool)) return tool + " is not installed";
  }
  return "";
}

// The mounted file systems, each mounted at its first use and all released
// when the tests end.
class FileSystems : public ::testing::Environment {
 public:
  static FileSystems* instance;

  // The file system of `kind`, or null with `why` set.
  Mounted* get(const std::string& kind, std::string& why) {
    auto found = mounted_.find(kind);
    if (found != mounted_.end()) return found->second.get();
    for (const Kind& k : kinds()) {
      if (k.name != kind) continue;
      why = whyNotMountable(k);
      if (!why.empty()) return nullptr;
      if (scratch_.empty()) {
        fs::create_directories(PHOTONYM_FS_SCRATCH);
        std::string tmpl = PHOTONYM_FS_SCRATCH "/run-XXXXXX";
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl);
        scratch_ = tmpl;
      }
      return (mounted_[kind] = std::make_unique<Mounted>(k, scratch_)).get();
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
};

FileSystems* FileSystems::instance = nullptr;

// Tests that run on each kind of file system.
class OnFileSystem : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string why;
    try {
      fs_ = FileSystems::instance->get(GetParam(), why);
    } catch (const std::exception& e) {
      FAIL() << GetParam() << " could not be mounted: " << e.what();
    }
    if (!fs_) GTEST_SKIP() << "not run on " << GetParam() << ": " << why;
    box_ = std::make_unique<Sandbox>(fs_->mountPoint());
  }

  Mounted* fs_ = nullptr;
  std::unique_ptr<Sandbox> box_;
};

std::vector<std::string> kindNames(bool withSymlinksOnly = false) {
  std::vector<std::string> names;
  for (const Kind& k : kinds())
    if (k.symlinks || !withSymlinksOnly) names.push_back(k.name);
  return names;
}

const std::string kOther = photo(date("2014:07:19 18:03:12"), "", "", false);

struct TableCase {
  const char* name;
  std::map<std::string, std::string> before;
  std::vector<std::string> args;
  std::string out;
  std::map<std::string, std::string> after;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class RenameTable : public ::testing::WithParamInterface<std::tuple<std::string, TableCase>>, public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    try {
      fs_ = FileSystems::instance->get(std::get<0>(GetParam()), why);
    } catch (const std::exception& e) {
      FAIL() << std::get<0>(GetParam()) << " could not be mounted: " << e.what();
    }
    if (!fs_) GTEST_SKIP() << "not run on " << std::get<0>(GetParam()) << ": " << why;
  }
  Mounted* fs_ = nullptr;
};

TEST_P(RenameTable, RenamesAsOnAnyDisk) {
  const TableCase& c = std::get<1>(GetParam());
  Sandbox box(fs_->mountPoint());
  for (const auto& [name, bytes] : c.before) box.write(name, bytes);
  Outcome r = box.run(c.args);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.listing(), c.after) << "nothing but the new names, and no reservation left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameTable,
    ::testing::Combine(
        ::testing::ValuesIn(kindNames()),
        ::testing::Values(
            TableCase{"SuffixAndCounter",
                      {{"IMG_0042.JPG", kPhoto}, {"DSC.jpg", kOther}, {"holiday.jpg", kPhoto}, {"notes.jpg", "text"}},
                      {"IMG_0042.JPG", "DSC.jpg", "notes.jpg", "holiday.jpg"},
                      "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\nDSC.jpg-> 2014-07-19_1803-001.jpg\n"
                      "IGNORE: data is not a jpg file, notes.jpg\nholiday.jpg-> 2013-05-12_1422-002.jpg\n",
                      {{"2013-05-12_1422-042.jpg", kPhoto},
                       {"2014-07-19_1803-001.jpg", kOther},
                       {"2013-05-12_1422-002.jpg", kPhoto},
                       {"notes.jpg", "text"}}},
            TableCase{"InItsDirectory",
                      {{"photos/DSC.JPG", kPhoto}},
                      {"photos/DSC.JPG"},
                      "photos/DSC.JPG-> photos/2013-05-12_1422-001.jpg\n",
                      {{"photos/", ""}, {"photos/2013-05-12_1422-001.jpg", kPhoto}}},
            TableCase{"ExistingTargetIsKept",
                      {{"IMG_0001.jpg", kPhoto}, {"2013-05-12_1422-001.jpg", "somebody else's"}},
                      {"IMG_0001.jpg"},
                      "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\nERROR: file 2013-05-12_1422-001.jpg already exists\n",
                      {{"IMG_0001.jpg", kPhoto}, {"2013-05-12_1422-001.jpg", "somebody else's"}}},
            TableCase{"SameTargetTwice",
                      {{"a/IMG_0001.jpg", kPhoto}, {"a/DSC_0001.jpg", kOther}},
                      {"a/IMG_0001.jpg", "a/DSC_0001.jpg"},
                      "a/IMG_0001.jpg-> a/2013-05-12_1422-001.jpg\na/DSC_0001.jpg-> a/2014-07-19_1803-001.jpg\n",
                      {{"a/", ""}, {"a/2013-05-12_1422-001.jpg", kPhoto}, {"a/2014-07-19_1803-001.jpg", kOther}}},
            TableCase{"CollidingTargets",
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
            "2013-05-12_1422-005.jpg-> 2013-05-12_1422-005.jpg\n"
            "ERROR: file 2013-05-12_1422-005.jpg already exists\n"
            "2014-07-19_1803-001.jpg-> 2014-07-19_1803-001.jpg\n"
            "ERROR: file 2014-07-19_1803-001.jpg already exists\n");
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(box_->listing(), afterFirst);
}

// Where the file system keeps modes, a renamed photo has mode 0644; where it
// does not (FAT, exFAT, NTFS without a user mapping), the rename still works
// and nothing is reported.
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
}

class WithSymlinks : public OnFileSystem {};

TEST_P(WithSymlinks, DanglingSymlinkAtTheTargetIsKept) {
  box_->write("IMG_0001.jpg", kPhoto);
  fs::create_symlink("nowhere", box_->dir() / "2013-05-12_1422-001.jpg");
  Outcome r = box_->run({"IMG_0001.jpg"});
  EXPECT_EQ(r.out, "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\n");
  EXPECT_EQ(r.err, "rename error: File exists\n");
  auto names = box_->listing();
  EXPECT_EQ(names["2013-05-12_1422-001.jpg"], "-> nowhere");
  EXPECT_EQ(names["IMG_0001.jpg"], kPhoto);
  EXPECT_EQ(names.size(), 2u);
}

// Several photonym processes over colliding target names while an intruder
// creates files at target names: every photo is there exactly once, and the
// intruder's files are unchanged.
TEST_P(OnFileSystem, NoPhotoIsLostUnderConcurrency) {
  std::mt19937 random(11);
  std::size_t intruded = photonymtest::runRound(*box_, 4, 48, random);
  std::printf("%s: %zu intruder files\n", GetParam().c_str(), intruded);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OnFileSystem, ::testing::ValuesIn(kindNames()), [](const auto& p) { return p.param; });
INSTANTIATE_TEST_SUITE_P(Kinds, WithSymlinks, ::testing::ValuesIn(kindNames(true)),
                         [](const auto& p) { return p.param; });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  FileSystems::instance = new FileSystems;
  ::testing::AddGlobalTestEnvironment(FileSystems::instance);
  return RUN_ALL_TESTS();
}
