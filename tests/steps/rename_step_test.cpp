// The rename step tells every outcome of a rename, in the photonym run's own
// process.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "readahead/photo_source.h"
#include "steps/photonym.h"
#include "steps/rename_step.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::kPhoto;
using photonymtest::Sandbox;

// The file disappears after it was read and before it is renamed: the rename
// fails and says so, and the run goes on.
TEST(Hostile, FileThatVanishesBeforeTheRename) {
  Sandbox box;
  box.write("IMG_0001.jpg", kPhoto);
  std::string path = (box.dir() / "IMG_0001.jpg").string();
  std::string stamp;
  PhotoSource source({{path.data(), true}}, true);
  Photo photo = source.next();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int got = get_photonym(photo, stamp);
  fs::remove(path);
  int counter = 0;
  EXPECT_FALSE(rename_to_target(photo, stamp, 0, counter));
  std::fflush(stdout);
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(out, path + "-> " + (box.dir() / "2013-05-12_1422-001.jpg").string() + "\n");
  EXPECT_EQ(err, "rename error: No such file or directory\n");
  EXPECT_TRUE(box.listing().empty());
}

}  // namespace
