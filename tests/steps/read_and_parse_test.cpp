// The tool reads a first block of each file, then a second, and the rest only
// when the parse asks for it. Whatever lies where, the outcome must be that of parsing the
// first min(size, 300000) bytes at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "exif.h"
#include "kit/exif_builder.h"
#include "kit/record_compare.h"
#include "steps/photonym.h"
#include "steps/read_and_parse.h"
#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

using exiftest::Bytes;
using exiftest::Ifd;
using photonymtest::Sandbox;

// Where the first block (the photo source's) and the second end, and the read
// limit, as file sizes.
constexpr std::size_t kFirstEnd = kFirstBlock;
constexpr std::size_t kSecondEnd = kSecondBlock;
constexpr std::size_t kLimit = kReadLimit;
constexpr std::size_t kApp1 = 2;  // where the APP1 marker stands, unless a case moves it

// Where the pieces of a file lie, as file positions: the APP1 marker and the
// three directories (each followed by its values), in a file of `size` bytes.
struct Placement {
  const char* name;
  std::size_t size;
  std::size_t app1, ifd0, exif, gps;
  int status;                    // what parsing min(size, 300000) bytes gives
  bool original;                 // whether DateTimeOriginal is read
  bool decidedByTheSecondBlock;  // whether the first 64 KiB alone decide the outcome
};

void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

// The value of a directory's first entry lies just after the directory.
std::size_t dirSize(std::size_t entries) { return 2 + 12 * entries + 4; }

Bytes imageFor(const Placement& p, bool little) {
  std::size_t dataStart = p.app1 + 4;  // data index 0, the "Exif" signature
  auto tiff = [&](std::size_t pos) { return static_cast<std::uint32_t>(pos - dataStart - 6); };
  Ifd ifd0(little), exif(little), gps(little);
  ifd0.ascii(0x0132, "2001:02:03 04:05:06")
      .raw(0x8769, exiftest::LONG, 1, tiff(p.exif))
      .raw(0x8825, exiftest::LONG, 1, tiff(p.gps));
  exif.ascii(0x9003, "2013:05:12 14:22:33").rational(0x829D, 28, 10);
  gps.fieldBytes(1, exiftest::ASCII, 2, "S").rationals(2, {{10, 1}, {1, 1}, {12, 1}}).rational(6, 987, 10);

  Bytes file(p.size, '\0');
  auto put = [&](std::size_t pos, const Bytes& bytes) {
    if (pos < file.size())
      file.replace(pos, std::min(bytes.size(), file.size() - pos), bytes.substr(0, file.size() - pos));
  };
  put(0, Bytes("\xFF\xD8", 2));
  for (std::size_t at = 2; at + 4 <= p.app1; at += 65535 + 2) {  // comments up to the APP1 marker
    std::size_t length = std::min<std::size_t>(65535, p.app1 - at - 2);
    put(at, Bytes{'\xFF', '\xFE', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)});
  }
  std::size_t segment = std::min<std::size_t>(65535, std::min(p.size, kLimit) - p.app1 - 2);
  put(p.app1, Bytes{'\xFF', '\xE1', static_cast<char>(segment >> 8), static_cast<char>(segment & 0xFF)});
  Bytes header("Exif\0\0", 6);
  header += little ? "II" : "MM";
  exiftest::Endian e{little};
  e.put16(header, 42);
  e.put32(header, tiff(p.ifd0));
  put(dataStart, header);
  for (auto [dir, pos] : {std::pair{&ifd0, p.ifd0}, {&exif, p.exif}, {&gps, p.gps}}) {
    Bytes written;
    dir->write(written, tiff(pos));
    put(pos, written);
  }
  return file;
}

class FirstBlock : public ::testing::TestWithParam<std::tuple<bool, Placement>> {};

TEST_P(FirstBlock, GivesTheEagerResult) {
  auto [little, p] = GetParam();
  Bytes file = imageFor(p, little);
  Bytes eagerBytes = file.substr(0, std::min(file.size(), kLimit));
  EXIFInfo eager;
  int eagerStatus = eager.parseFrom(eagerBytes);
  EXPECT_EQ(eagerStatus, p.status);

  Sandbox box;
  box.write("f.jpg", file);
  std::string path = (box.dir() / "f.jpg").string();
  PhotoSource source({{path.data(), true}}, false);
  Photo photo = source.next();
  ASSERT_TRUE(photo.is_open());
  EXIFInfo lazy;
  int lazyStatus = -1;
  ASSERT_TRUE(read_and_parse(photo, lazy, lazyStatus));
  EXPECT_EQ(lazyStatus, eagerStatus);
  EXPECT_EQ(exiftest::firstDifference(lazy, eager), "");

  EXIFInfo prefix;
  int prefixStatus = -1;
  auto loaded = static_cast<unsigned>(std::min(kSecondEnd, eagerBytes.size()));
  bool decided = prefix.parsePrefix(reinterpret_cast<const unsigned char*>(eagerBytes.data()), loaded,
                                    static_cast<unsigned>(eagerBytes.size()), prefixStatus);
  EXPECT_EQ(decided, p.decidedByTheSecondBlock);
  EXPECT_EQ(eager.DateTimeOriginal.empty(), !p.original);
  if (decided) {
    EXPECT_EQ(prefixStatus, eagerStatus);
    EXPECT_EQ(exiftest::firstDifference(prefix, eager), "");
  }
}

// Positions relative to the ends of the blocks and to the read limit.
const std::size_t kExifText = dirSize(2);  // DateTimeOriginal's text, after the Exif IFD's table
const std::size_t kGpsLatitude = dirSize(3);
constexpr int OK = EXIF_OK;

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstBlock,
    ::testing::Combine(
        ::testing::Values(true, false),
        ::testing::Values(
            Placement{"AllEarly", 4000, kApp1, 20, 200, 400, OK, true, true},
            Placement{"FileOfExactlyTheFirstBlock", kFirstEnd, kApp1, kFirstEnd - 600, kFirstEnd - 400, kFirstEnd - 200,
                      OK, true, true},
            Placement{"FileOneByteOverTheFirstBlock", kFirstEnd + 1, kApp1, kFirstEnd - 600,
                      kFirstEnd - 400, kFirstEnd - 200, OK, true, true},
            Placement{"Ifd0AcrossTheFirstBlockEnd", 20000, kApp1, kFirstEnd - 10, kFirstEnd + 200, kFirstEnd + 400, OK,
                      true, true},
            Placement{"TextAcrossTheFirstBlockEnd", 20000, kApp1, 20, kFirstEnd - kExifText - 10, 400, OK, true, true},
            Placement{"ValuesEndAtTheFirstBlockEnd", 20000, kApp1, 20, kFirstEnd - kExifText - 28, 400, OK, true, true},
            Placement{"GpsBetweenTheBlocks", 100000, kApp1, 20, 200, kFirstEnd + 1000, OK, true, true},
            Placement{"MarkerAcrossTheFirstBlockEnd", 100000, kFirstEnd - 1, kFirstEnd + 20, kFirstEnd + 300,
                      kFirstEnd + 500, OK, true, true},
            Placement{"FileOfExactlyTheSecondBlock", kSecondEnd, kApp1, kSecondEnd - 600, kSecondEnd - 400,
                      kSecondEnd - 200, OK, true, true},
            Placement{"FileOneByteOverTheSecondBlock", kSecondEnd + 1, kApp1, kSecondEnd - 600, kSecondEnd - 400,
                      kSecondEnd - 200, OK, true, true},
            Placement{"Ifd0AcrossTheSecondBlockEnd", 200000, kApp1, kSecondEnd - 10, kSecondEnd + 200, kSecondEnd + 400,
                      OK, true, false},
            Placement{"ExifIfdAtTheSecondBlockEnd", 200000, kApp1, 20, kSecondEnd, 400, OK, true, false},
            Placement{"TextEndsAtTheSecondBlockEnd", 200000, kApp1, 20, kSecondEnd - kExifText - 20, 400, OK, true,
                      false},
            Placement{"ValuesEndAtTheSecondBlockEnd", 200000, kApp1, 20, kSecondEnd - kExifText - 28, 400, OK, true,
                      true},
            Placement{"TextAcrossTheSecondBlockEnd", 200000, kApp1, 20, kSecondEnd - kExifText - 10, 400, OK, true,
                      false},
            Placement{"GpsAfterTheSecondBlock", 200000, kApp1, 20, 200, kSecondEnd + 1000, OK, true, false},
            Placement{"GpsRationalsAcrossTheSecondBlockEnd", 200000, kApp1, 20, 200, kSecondEnd - kGpsLatitude - 12, OK,
                      true, false},
            Placement{"GpsTableAcrossTheSecondBlockEnd", 200000, kApp1, 20, 200, kSecondEnd - 20, OK, true, false},
            Placement{"MarkerAfterTheSecondBlock", 200000, kSecondEnd + 100, kSecondEnd + 120, kSecondEnd + 300,
                      kSecondEnd + 500, OK, true, false},
            Placement{"MarkerAcrossTheSecondBlockEnd", 200000, kSecondEnd - 1, kSecondEnd + 20, kSecondEnd + 300,
                      kSecondEnd + 500, OK, true, false},
            Placement{"LengthAcrossTheSecondBlockEnd", 200000, kSecondEnd - 3, kSecondEnd + 20, kSecondEnd + 300,
                      kSecondEnd + 500, OK, true, false},
            Placement{"ExifIfdJustBeforeTheLimit", 400000, kApp1, 20, kLimit - 100, 400, OK, true, false},
            Placement{"TextEndsAtTheLimit", 400000, kApp1, 20, kLimit - kExifText - 20, 400, OK, true, false},
            Placement{"TextAcrossTheLimit", 400000, kApp1, 20, kLimit - kExifText - 10, 400, OK, false, false},
            Placement{"GpsTableAcrossTheLimit", 400000, kApp1, 20, 200, kLimit - 20, EXIF_ERR_CORRUPT, true, false},
            Placement{"GpsBeyondTheLimit", 400000, kApp1, 20, 200, kLimit + 10, OK, true, true},
            Placement{"Ifd0BeyondTheLimit", 400000, kApp1, kLimit + 10, 200, 400, EXIF_ERR_CORRUPT, false, true},
            Placement{"FileOfExactlyTheLimit", kLimit, kApp1, 20, kLimit - kExifText - 20, kLimit - 200, OK, true,
                      false})),
    exiftest::CaseAndByteOrderName());

// A file that is not regular (here a pipe's reading end) cannot tell its size:
// it is read eagerly, 300000 bytes at once, and parsed as a whole. The pipe
// holds one byte more, which is left in it.
TEST(FirstBlock, PipeIsReadEagerly) {
  if (const char* why = photonymtest::noNamesForDescriptors()) GTEST_SKIP() << why;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Bytes file = imageFor(Placement{"", 4000, kApp1, 20, 200, 400, OK, true, true}, true);
  file.resize(kLimit + 1, '\0');
  std::thread writer = photonymtest::feedPipe(fds[1], file);
  std::string path = "/dev/fd/" + std::to_string(fds[0]);
  PhotoSource source({{path.data(), true}}, false);
  Photo photo = source.next();
  ASSERT_TRUE(photo.is_open());
  EXPECT_FALSE(photo.regular());
  EXIFInfo lazy;
  int status = -1;
  EXPECT_TRUE(read_and_parse(photo, lazy, status));
  photo.done_reading();
  char rest[16];
  ssize_t left = 0;
  for (ssize_t n; (n = read(fds[0], rest, sizeof rest)) > 0;) left += n;
  writer.join();
  close(fds[0]);
  EXPECT_EQ(left, 1) << "300000 bytes read, the byte after them not";
  EXIFInfo eager;
  EXPECT_EQ(status, eager.parseFrom(file.substr(0, kLimit)));
  EXPECT_EQ(status, EXIF_OK);
  EXPECT_EQ(exiftest::firstDifference(lazy, eager), "");
}

}  // namespace
