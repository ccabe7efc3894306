// Reading ahead changes nothing that a run shows: these cases run against
// photonym as built (which reads ahead only on slow storage) and against
// builds that read one and eight photos ahead from the first, and each must
// give the lines and names of a run that opens every photo at its turn:
// arguments that name a file an earlier rename of the run created or
// vacated, duplicates, FIFOs, devices and unreadable files among the photos.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/folder_case.h"
#include "support/open_counter.h"
#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::kPhoto;
using photonymtest::Launch;
using photonymtest::Outcome;
using photonymtest::Sandbox;

using photonymtest::kOther;

using photonymtest::FolderCase;

class AsAtItsTurn : public ::testing::TestWithParam<FolderCase> {};

TEST_P(AsAtItsTurn, SameLinesAndNames) { photonymtest::expectFolderRun(GetParam()); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, AsAtItsTurn,
    ::testing::Values(
        // The third argument names the file that the first one became.
        FolderCase{"NameCreatedByAnEarlierRename",
                        {{"IMG_0001.jpg", kPhoto}, {"b.jpg", kOther}},
                        {"IMG_0001.jpg", "b.jpg", "2013-05-12_1422-001.jpg"},
                        "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\nb.jpg-> 2014-07-19_1803-001.jpg\n"
                        "IGNORE: already named, 2013-05-12_1422-001.jpg\n",
                        {{"2013-05-12_1422-001.jpg", kPhoto}, {"2014-07-19_1803-001.jpg", kOther}}},
        // The same file, given again and through another path, after it was renamed.
        FolderCase{"NameVacatedByAnEarlierRename",
                        {{"IMG_0001.jpg", kPhoto}, {"d/IMG_0002.jpg", kOther}},
                        {"IMG_0001.jpg", "d/IMG_0002.jpg", "IMG_0001.jpg", "./d/IMG_0002.jpg", "d/../IMG_0001.jpg"},
                        "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\nd/IMG_0002.jpg-> d/2014-07-19_1803-002.jpg\n"
                        "IGNORE: can not open file IMG_0001.jpg\nIGNORE: can not open file ./d/IMG_0002.jpg\n"
                        "IGNORE: can not open file d/../IMG_0001.jpg\n",
                        {{"2013-05-12_1422-001.jpg", kPhoto}, {"d/", ""}, {"d/2014-07-19_1803-002.jpg", kOther}}},
        // A symlink to a photo that is renamed before the symlink's turn dangles then.
        FolderCase{"SymlinkToAPhotoRenamedBeforeItsTurn",
                        {{"IMG_0002.jpg", kPhoto}},
                        {"IMG_0002.jpg", "link.jpg"},
                        "IMG_0002.jpg-> 2013-05-12_1422-002.jpg\nIGNORE: can not open file link.jpg\n",
                        {{"2013-05-12_1422-002.jpg", kPhoto}, {"link.jpg", "-> IMG_0002.jpg"}},
                        [](const Sandbox& b) { fs::create_symlink("IMG_0002.jpg", b.dir() / "link.jpg"); }},
        // A name that an earlier rename frees and a later one takes: the
        // third argument is the second photo by then.
        FolderCase{"NameFreedAndTakenAgain",
                        {{"x/2013-05-12_1422-001.jpg", kOther}, {"x/DSC.jpg", kPhoto}},
                        {"x/2013-05-12_1422-001.jpg", "x/DSC.jpg", "x/2013-05-12_1422-001.jpg"},
                        "x/2013-05-12_1422-001.jpg-> x/2014-07-19_1803-001.jpg\n"
                        "x/DSC.jpg-> x/2013-05-12_1422-001.jpg\n"
                        "IGNORE: already named, x/2013-05-12_1422-001.jpg\n",
                        {{"x/", ""}, {"x/2013-05-12_1422-001.jpg", kPhoto}, {"x/2014-07-19_1803-001.jpg", kOther}}},
        FolderCase{"DuplicatesInPrintOnlyMode",
                        {{"a.jpg", kPhoto}},
                        {"-p", "a.jpg", "a.jpg", "a.jpg"},
                        "a.jpg : 2013-05-12_1422-001.jpg\na.jpg : 2013-05-12_1422-002.jpg\n"
                        "a.jpg : 2013-05-12_1422-003.jpg\n",
                        {{"a.jpg", kPhoto}}},
        // More photos than are ever in flight, every seventh given twice.
        FolderCase{"ManyPhotosSomeTwice",
                        [] {
                          std::map<std::string, std::string> files;
                          for (int k = 100; k < 250; ++k) files["IMG_0" + std::to_string(k) + ".jpg"] = kPhoto;
                          return files;
                        }(),
                        [] {
                          std::vector<std::string> args;
                          for (int k = 100; k < 250; ++k) {
                            args.push_back("IMG_0" + std::to_string(k) + ".jpg");
                            if (k % 7 == 0) args.push_back("IMG_0" + std::to_string(k - 3) + ".jpg");
                          }
                          return args;
                        }(),
                        [] {
                          std::string out;
                          for (int k = 100; k < 250; ++k) {
                            out += "IMG_0" + std::to_string(k) + ".jpg-> 2013-05-12_1422-" + std::to_string(k) +
                                   ".jpg\n";
                            if (k % 7 == 0) out += "IGNORE: can not open file IMG_0" + std::to_string(k - 3) + ".jpg\n";
                          }
                          return out;
                        }(),
                        [] {
                          std::map<std::string, std::string> after;
                          for (int k = 100; k < 250; ++k) after["2013-05-12_1422-" + std::to_string(k) + ".jpg"] = kPhoto;
                          return after;
                        }()}),
    exiftest::CaseName());
// clang-format on

// A FIFO and a device among the photos are opened once, by the handling at
// their turn, never ahead of it; a FIFO whose name fails the name test is
// never opened at all.
TEST(ReadAhead, OpensNoFifoOrDeviceAheadOfItsTurn) {
  Sandbox box;
  for (const char* name : {"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"}) box.write(name, kPhoto);
  ASSERT_EQ(mkfifo((box.dir() / "pipe.jpg").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((box.dir() / "pipe.fifo").c_str(), 0644), 0);
  bool device = Sandbox::asRoot() && mknod((box.dir() / "null.jpg").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
  photonymtest::OpenCounter counter;
  for (const char* name : {"pipe.jpg", "pipe.fifo", "null.jpg"})
    if (fs::exists(fs::symlink_status(box.dir() / name))) counter.watch(box.dir() / name);
  std::vector<std::string> args = {"pipe.fifo", "IMG_0001.jpg", "pipe.jpg", "IMG_0002.jpg", "IMG_0003.jpg"};
  if (device) args.insert(args.begin() + 2, "null.jpg");
  Outcome r = box.run(args);
  std::string out = "IGNORE: not .jpg, pipe.fifo\nIMG_0001.jpg-> 2013-05-12_1422-001.jpg\n" +
                    std::string(device ? "IGNORE: no exif information found, null.jpg\n" : "") +
                    "IGNORE: can't read file  pipe.jpg\nIMG_0002.jpg-> 2013-05-12_1422-002.jpg\nIMG_0003.jpg-> "
                    "2013-05-12_1422-003.jpg\n";
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.status, 0);
  auto opens = counter.opens();
  EXPECT_EQ(opens["pipe.jpg"], 1);
  EXPECT_EQ(opens["pipe.fifo"], 0);
  if (device) {
    EXPECT_EQ(opens["null.jpg"], 1);
  }
}

// Files the user may not read, among photos, as a user sees them.
TEST(ReadAhead, UnreadableFilesAmongThePhotos) {
  Sandbox box;
  box.write("IMG_0001.jpg", kPhoto);
  box.write("IMG_0002.jpg", kPhoto, fs::perms::none);
  box.write("IMG_0003.jpg", kPhoto);
  box.handOver();
  Outcome r = box.runUnprivileged({"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"});
  EXPECT_EQ(r.out,
            "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\nIGNORE: can not open file IMG_0002.jpg\n"
            "IMG_0003.jpg-> 2013-05-12_1422-003.jpg\n");
  EXPECT_EQ(r.status, 0);
}

// Reading ahead never takes a descriptor that the photo at its turn needs:
// under a small limit of open files, nearly all of them inherited from the
// parent, a run gives the lines and names of a run with descriptors to spare,
// renaming or printing only, with a photo given twice among them.
TEST(ReadAhead, LeavesThePhotoAtItsTurnADescriptor) {
  struct Descriptors {
    rlim_t limit;
    int free;
  };
  for (bool printOnly : {false, true}) {
    for (Descriptors d : {Descriptors{64, 1}, {64, 2}, {64, 5}, {64, 20}, {256, 3}, {256, 90}, {1024, 200}}) {
      SCOPED_TRACE((printOnly ? "-p, limit " : "limit ") + std::to_string(d.limit) + ", free " +
                   std::to_string(d.free));
      // A photo is opened in its folder, which takes a descriptor too: with
      // one free, none can be opened.
      bool opens = d.free >= 2;
      Sandbox box;
      std::vector<std::string> args;
      if (printOnly) args.push_back("-p");
      std::string out;
      std::map<std::string, std::string> after;
      for (int k = 100; k < 250; ++k) {
        std::string name = "IMG_0" + std::to_string(k) + ".jpg",
                    target = "2013-05-12_1422-" + std::to_string(k) + ".jpg";
        box.write(name, kPhoto);
        args.push_back(name);
        out += opens ? name + (printOnly ? " : " : "-> ") + target + "\n" : "IGNORE: can not open file " + name + "\n";
        after[printOnly || !opens ? name : target] = kPhoto;
      }
      args.push_back("IMG_0120.jpg");
      out +=
          printOnly && opens ? "IMG_0120.jpg : 2013-05-12_1422-120.jpg\n" : "IGNORE: can not open file IMG_0120.jpg\n";
      Launch how;
      how.openFilesLimit = d.limit;
      how.freeDescriptors = d.free;
      Outcome r = box.run(args, how);
      EXPECT_EQ(r.out, out);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(box.listing(), after);
    }
  }
}

// Where no thread can be started (here a seccomp policy refuses them), the
// run reads every photo at its turn.
TEST(ReadAhead, WithoutThreadsEveryPhotoIsReadAtItsTurn) {
  Sandbox box;
  for (const char* name : {"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"}) box.write(name, kPhoto);
  Launch how;
  how.noThreads = true;
  Outcome r = box.run({"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0002.jpg", "IMG_0003.jpg"}, how);
  EXPECT_EQ(r.out,
            "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\nIMG_0002.jpg-> 2013-05-12_1422-002.jpg\n"
            "IGNORE: can not open file IMG_0002.jpg\nIMG_0003.jpg-> 2013-05-12_1422-003.jpg\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
