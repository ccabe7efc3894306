// Odd and hostile files: each gets its one line, the run ends with status 0,
// and no file is lost or changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/exif_builder.h"
#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

namespace fs = std::filesystem;
using exiftest::Bytes;
using photonymtest::date;
using photonymtest::kPhoto;
using photonymtest::Outcome;
using photonymtest::photo;
using photonymtest::Sandbox;

// A file of exactly `size` bytes: Exif data at the start whose DateTimeOriginal
// text is stored in the last 20 bytes of the file, and a DateTime that is read
// when that text lies past the 300000 bytes that are read.
Bytes dateAtTheEnd(std::size_t size) {
  exiftest::Exif exif(true);
  exif.ifd0.ascii(0x0132, "2001:02:03 04:05:06");
  std::size_t exifStart = 2 + 4;  // SOI, then the APP1 marker and length
  std::uint32_t textAt = static_cast<std::uint32_t>(size - 20 - exifStart - 6);
  exif.exifIfd().raw(0x9003, exiftest::ASCII, 20, textAt);
  Bytes file = Bytes("\xFF\xD8", 2) + exiftest::app1(exif.data());
  file.resize(size - 20, '\0');
  return file + date("2013:05:12 14:22:33");
}

Bytes truncatedJpeg() {
  Bytes whole = kPhoto;
  return whole.substr(0, whole.size() / 2);
}

Bytes offsetsOutside() {
  exiftest::Exif exif(false);
  exif.ifd0.raw(0x0132, exiftest::ASCII, 20, 0xFFFFFFF0u).raw(0x8769, exiftest::LONG, 1, 0x7FFFFFF0u);
  return exiftest::jpeg(exif.data());
}

struct HostileCase {
  const char* name;
  std::function<void(const Sandbox&)> make;
  std::vector<std::string> args;
  std::string out;
  std::string err;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// Every file's bytes, counted: nothing may be lost or duplicated.
std::multiset<Bytes> contents(const Sandbox& box) {
  std::multiset<Bytes> all;
  for (const auto& [name, bytes] : box.listing())
    if (name.back() != '/') all.insert(bytes);
  return all;
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, OneLineNothingLost) {
  const HostileCase& c = GetParam();
  Sandbox box;
  c.make(box);
  box.handOver();
  auto before = contents(box);
  Outcome r = box.runUnprivileged(c.args);
  fs::permissions(box.dir(), fs::perms::owner_all, fs::perm_options::add);
  for (const auto& e : fs::recursive_directory_iterator(box.dir())) {
    if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms(0755));
  }
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(contents(box), before);
}

// A row of the table a case.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Hostile,
    ::testing::Values(
        HostileCase{"Unreadable", [](const Sandbox& b) { b.write("IMG_0001.jpg", kPhoto, fs::perms(0)); },
                    {"IMG_0001.jpg"}, "IGNORE: can not open file IMG_0001.jpg\n", ""},
        HostileCase{"DanglingSymlink",
                    [](const Sandbox& b) { fs::create_symlink("gone.jpg", b.dir() / "IMG_0001.jpg"); },
                    {"IMG_0001.jpg"}, "IGNORE: can not open file IMG_0001.jpg\n", ""},
        HostileCase{"DirectoryNamedJpg", [](const Sandbox& b) { fs::create_directory(b.dir() / "x.jpg"); },
                    {"x.jpg"}, "IGNORE: can't read file  x.jpg\n", ""},
        HostileCase{"ReadOnlyDirectory",
                    [](const Sandbox& b) {
                      b.write("ro/IMG_0001.jpg", kPhoto);
                      fs::permissions(b.dir() / "ro", fs::perms(0555));
                    },
                    {"ro/IMG_0001.jpg"}, "ro/IMG_0001.jpg-> ro/2013-05-12_1422-001.jpg\n",
                    "rename error: Permission denied\n"},
        HostileCase{"Spaces", [](const Sandbox& b) { b.write("my photo 7.jpg", kPhoto); },
                    {"my photo 7.jpg"}, "my photo 7.jpg-> 2013-05-12_1422-001.jpg\n", ""},
        HostileCase{"Newline", [](const Sandbox& b) { b.write("a\nb.jpg", kPhoto); }, {"a\nb.jpg"},
                    R"("a\nb.jpg"-> 2013-05-12_1422-001.jpg)" "\n", ""},
        HostileCase{"LeadingDash", [](const Sandbox& b) { b.write("-rf.jpg", kPhoto); }, {"--", "-rf.jpg"},
                    "-rf.jpg-> 2013-05-12_1422-001.jpg\n", ""},
        HostileCase{"NotUtf8", [](const Sandbox& b) { b.write("\xFF\xFE\x80.jpg", kPhoto); }, {"\xFF\xFE\x80.jpg"},
                    R"("\377\376\200.jpg"-> 2013-05-12_1422-001.jpg)" "\n", ""},
        HostileCase{"ZeroBytes", [](const Sandbox& b) { b.write("empty.jpg", ""); }, {"empty.jpg"},
                    "IGNORE: no exif information found, empty.jpg\n", ""},
        HostileCase{"Exactly300000Bytes", [](const Sandbox& b) { b.write("big.jpg", dateAtTheEnd(300000)); },
                    {"big.jpg"}, "big.jpg-> 2013-05-12_1422-001.jpg\n", ""},
        HostileCase{"OneByteOverTheLimit", [](const Sandbox& b) { b.write("big.jpg", dateAtTheEnd(300001)); },
                    {"big.jpg"}, "big.jpg-> 2001-02-03_0405-001.jpg\n", ""},
        HostileCase{"TruncatedJpeg", [](const Sandbox& b) { b.write("cut.jpg", truncatedJpeg()); },
                    {"cut.jpg"}, "IGNORE: exif data corrupted, cut.jpg\n", ""},
        HostileCase{"OffsetsOutsideTheData", [](const Sandbox& b) { b.write("far.jpg", offsetsOutside()); },
                    {"far.jpg"}, "IGNORE: no date information for far.jpg\n", ""}),
    exiftest::CaseName());
// clang-format on

}  // namespace
