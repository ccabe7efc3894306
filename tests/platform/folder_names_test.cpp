// The names of a folder's files and links, listed once, and a companion
// held by its entry alone: renamed as itself (a link as a link, a dangling
// one too), never replacing a file, its mode left as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/folder_names.h"
#include "platform/photo_file.h"
#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::Sandbox;

TEST(FolderNames, FilesAndLinksInByteOrder) {
  Sandbox box;
  // Byte order puts 'B' (0x42) before 'a' (0x61), so "B.xmp" comes first in the expected list,
  // ahead of "a.xmp" and "b.CR2". The newline and the lone byte 0xE9, which is not valid UTF-8,
  // must come back unchanged.
  for (const char* name : {"b.CR2", "a.xmp", "B.xmp", "x\nnewline", "caf\xE9"}) box.write(name, "x");
  fs::create_symlink("a.xmp", box.dir() / "link.xmp");
  fs::create_symlink("nowhere", box.dir() / "dangling.xmp");
  fs::create_directory(box.dir() / "dir.d");
  // A fifo is neither a regular file, a link nor a directory; like "dir.d" it must land in
  // `others` and stay out of `names`.
  ASSERT_EQ(mkfifo((box.dir() / "pipe.fifo").c_str(), 0600), 0);
  FolderNames listed = names_of_files_and_links(box.dir().string() + "/");
  EXPECT_EQ(listed.error, 0);
  EXPECT_EQ(listed.names,
            (std::vector<std::string>{"B.xmp", "a.xmp", "b.CR2", "caf\xE9", "dangling.xmp", "link.xmp", "x\nnewline"}));
  EXPECT_EQ(listed.others, (std::vector<std::string>{"dir.d", "pipe.fifo"}));
  // Links stand in both lists: `links` marks which of the `names` are links, whether or not their
  // target exists.
  EXPECT_EQ(listed.links, (std::vector<std::string>{"dangling.xmp", "link.xmp"}));
}

TEST(FolderNames, OfTheCurrentFolderAndOfNone) {
  Sandbox box;
  box.write("a.xmp", "x");
  // The current directory belongs to the whole process, so it is put back before the checks, and
  // later tests do not inherit the sandbox.
  fs::path was = fs::current_path();
  fs::current_path(box.dir());
  FolderNames here = names_of_files_and_links("");
  fs::current_path(was);
  EXPECT_EQ(here.names, std::vector<std::string>{"a.xmp"});
  FolderNames none = names_of_files_and_links(box.dir().string() + "/missing/");
  EXPECT_EQ(none.error, ENOENT);
  EXPECT_TRUE(none.names.empty());
}

struct HeldCase {
  const char* name;
  // A plain function pointer takes only lambdas without captures, hence the sandbox as a
  // parameter.
  void (*make)(const Sandbox& box);  // makes "held"
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldEntry : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldEntry, IsRenamedAsItself) {
  Sandbox box;
  GetParam().make(box);
  // Written after make(), so "ALink" dangles until here. The 0600 mode lets the last check notice
  // a mode change that went through the link.
  box.write("target", "what a link leads to", fs::perms(0600));
  auto kept = box.listing()["held"];
  std::string held = (box.dir() / "held").string(), renamed = (box.dir() / "renamed").string();
  PhotoFile file;
  ASSERT_TRUE(file.hold_entry(held.c_str()));
  EXPECT_TRUE(file.is_held());
  ASSERT_EQ(file.rename(held.c_str(), renamed.c_str()), 0);
  auto listing = box.listing();
  EXPECT_EQ(listing.count("held"), 0u);
  EXPECT_EQ(listing["renamed"], kept);
  EXPECT_EQ(box.mode("target"), 0600u) << "nothing behind a link is touched";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Kinds, HeldEntry,
    ::testing::Values(
        HeldCase{"AFile", [](const Sandbox& box) { box.write("held", "raw", fs::perms(0600)); }},
        HeldCase{"ALink", [](const Sandbox& box) { fs::create_symlink("target", box.dir() / "held"); }},
        HeldCase{"ADanglingLink", [](const Sandbox& box) { fs::create_symlink("nowhere", box.dir() / "held"); }}),
    exiftest::CaseName());
// clang-format on

TEST(HeldEntryRename, NeverReplacesAFile) {
  Sandbox box;
  box.write("held", "raw", fs::perms(0600));
  box.write("taken", "someone's");
  std::string held = (box.dir() / "held").string(), taken = (box.dir() / "taken").string();
  PhotoFile file;
  ASSERT_TRUE(file.hold_entry(held.c_str()));
  EXPECT_EQ(file.rename(held.c_str(), taken.c_str()), -1);
  // Read straight after the rename, before another call can overwrite errno.
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(box.listing()["taken"], "someone's");
  EXPECT_EQ(box.mode("held"), 0600u);
}

TEST(HeldEntryRename, NothingThereIsNotHeld) {
  Sandbox box;
  PhotoFile file;
  EXPECT_FALSE(file.hold_entry((box.dir() / "missing").c_str()));
  EXPECT_TRUE(file.name_missing());
  EXPECT_FALSE(file.is_held());
  // Here the folder "no" is absent too, which is reported apart from a missing last name in a
  // folder that exists. The same object is tried again after its failed hold.
  EXPECT_FALSE(file.hold_entry((box.dir() / "no/missing").c_str()));
  EXPECT_TRUE(file.directory_missing());
}

// A directory that took a companion's name after the folder was listed
// stays where it is.
TEST(HeldEntryRename, ADirectoryIsNotHeld) {
  Sandbox box;
  std::filesystem::create_directory(box.dir() / "IMG_0042.CR2");
  PhotoFile file;
  // Cleared first, so that a stale value cannot pass for the EISDIR expected from hold_entry.
  errno = 0;
  EXPECT_FALSE(file.hold_entry((box.dir() / "IMG_0042.CR2").c_str()));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(file.is_held());
  EXPECT_FALSE(file.name_missing());
}

}  // namespace
