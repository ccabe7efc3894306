// IFD0 and Exif sub-IFD: entry decoding, the tag table and the fit tests, all
// run in both byte orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "exif.h"
#include "exif_builder.h"

namespace {

using exiftest::Bytes;
using exiftest::Exif;
using namespace exiftest;  // field types

int parseData(EXIFInfo& info, const Bytes& data) {
  return info.parseFromEXIFSegment(reinterpret_cast<const unsigned char*>(data.data()),
                                   static_cast<unsigned>(data.size()));
}

int parseJpeg(EXIFInfo& info, const Exif& exif) { return info.parseFrom(exiftest::jpeg(exif.data())); }

class Directory : public ::testing::TestWithParam<bool> {
 protected:
  bool little() const { return GetParam(); }
  Exif exif{GetParam()};
  EXIFInfo info;
};

INSTANTIATE_TEST_SUITE_P(ByteOrder, Directory, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "II" : "MM"; });

TEST_P(Directory, ReadsEveryTableField) {
  exif.ifd0.shortValue(0x0102, 8)
      .ascii(0x010E, "A description")
      .ascii(0x010F, "Canon")
      .ascii(0x0110, "Canon EOS 40D")
      .shortValue(0x0112, 6)
      .ascii(0x0131, "Firmware 1.0")
      .ascii(0x0132, "2008:07:31 10:38:11")
      .ascii(0x8298, "(c) someone");
  exif.exifIfd()
      .rational(0x829A, 1, 160)
      .rational(0x829D, 71, 10)
      .shortValue(0x8827, 400)
      .ascii(0x9003, "2008:05:30 15:56:01")
      .ascii(0x9004, "2008:05:30 15:56:02")
      .rational(0x9201, 470, 100)
      .rational(0x9204, 1, 3)
      .rational(0x9206, 250, 100)
      .shortValue(0x9207, 5)
      .shortValue(0x9209, 0x0010)
      .rational(0x920A, 135, 1)
      .ascii(0x9291, "00")
      .longValue(0xA002, 3888)
      .shortValue(0xA003, 2592)
      .shortValue(0xA405, 216);
  ASSERT_EQ(parseJpeg(info, exif), EXIF_OK);
  EXPECT_EQ(info.ByteOrder, little() ? 1 : 0);
  EXPECT_EQ(info.BitsPerSample, 8);
  EXPECT_EQ(info.ImageDescription, Bytes("A description\0", 14));
  EXPECT_EQ(info.Make, Bytes("Canon\0", 6));
  EXPECT_EQ(info.Model, Bytes("Canon EOS 40D\0", 14));
  EXPECT_EQ(info.Orientation, 6);
  EXPECT_EQ(info.Software, Bytes("Firmware 1.0\0", 13));
  EXPECT_EQ(info.DateTime, Bytes("2008:07:31 10:38:11\0", 20));
  EXPECT_EQ(info.Copyright, Bytes("(c) someone\0", 12));
  EXPECT_EQ(info.ExposureTime, 1.0 / 160);
  EXPECT_EQ(info.FNumber, 7.1);
  EXPECT_EQ(info.ISOSpeedRatings, 400);
  EXPECT_EQ(info.DateTimeOriginal, Bytes("2008:05:30 15:56:01\0", 20));
  EXPECT_EQ(info.DateTimeDigitized, Bytes("2008:05:30 15:56:02\0", 20));
  EXPECT_EQ(info.ShutterSpeedValue, 4.7);
  EXPECT_EQ(info.ExposureBiasValue, 1.0 / 3);
  EXPECT_EQ(info.SubjectDistance, 2.5);
  EXPECT_EQ(info.MeteringMode, 5);
  EXPECT_EQ(info.Flash, 1);
  EXPECT_EQ(info.FocalLength, 135.0);
  EXPECT_EQ(info.SubSecTimeOriginal, Bytes("00\0", 3));
  EXPECT_EQ(info.PixelXDimension, 3888u);
  EXPECT_EQ(info.PixelYDimension, 2592u);
  EXPECT_EQ(info.FocalLengthIn35mmFilm, 216);
}

TEST_P(Directory, EmptyIfd0SetsNothing) {
  ASSERT_EQ(parseJpeg(info, exif), EXIF_OK);
  EXPECT_EQ(info.DateTime, "");
  EXPECT_EQ(info.ByteOrder, little() ? 1 : 0);
}

// IFD0 must hold its count, its entries and the 4-byte link to the next
// directory; the link may end on the last byte of the data.
TEST_P(Directory, Ifd0FitsExactlyOrIsCorrupt) {
  exif.ifd0.shortValue(0x0112, 3).shortValue(0x0102, 8);
  Bytes data = exif.data();
  ASSERT_EQ(data.size(), 6u + 8 + 2 + 24 + 4);
  ASSERT_EQ(parseData(info, data), EXIF_OK);
  EXPECT_EQ(info.Orientation, 3);

  EXIFInfo shortInfo;
  EXPECT_EQ(parseData(shortInfo, data.substr(0, data.size() - 1)), EXIF_ERR_CORRUPT);
  EXPECT_EQ(shortInfo.Orientation, 0) << "nothing is stored from an IFD0 that does not fit";
}

// An ASCII value of more than four bytes may end on the last byte of the data.
TEST_P(Directory, TextEndingAtTheEndOfTheDataIsRead) {
  exif.ifd0.ascii(0x010F, "Leic");  // count 5, stored after IFD0, at the very end
  Bytes data = exif.data();
  ASSERT_EQ(parseData(info, data), EXIF_OK);
  EXPECT_EQ(info.Make, Bytes("Leic\0", 5));

  EXIFInfo shortInfo;
  ASSERT_EQ(parseData(shortInfo, data.substr(0, data.size() - 1)), EXIF_OK);
  EXPECT_EQ(shortInfo.Make, "");
}

struct TextCase {
  const char* name;
  Entry entry;
  Bytes make;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class Text : public ::testing::TestWithParam<std::tuple<bool, TextCase>> {};

TEST_P(Text, DecodesAsciiInFileOrder) {
  auto [little, c] = GetParam();
  Exif exif(little);
  exif.ifd0.add(c.entry);
  EXIFInfo info;
  ASSERT_EQ(parseJpeg(info, exif), EXIF_OK);
  EXPECT_EQ(info.Make, c.make);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Text,
    ::testing::Combine(
        ::testing::Values(true, false),
        ::testing::Values(
            TextCase{"CountZero", {0x010F, ASCII, 0, {}, Bytes("abcd")}, ""},
            TextCase{"ThreeBytesInTheField", {0x010F, ASCII, 3, {}, Bytes("ab\0z", 4)}, Bytes("ab\0", 3)},
            TextCase{"FourBytesInTheField", {0x010F, ASCII, 4, {}, Bytes("abcd")}, "abcd"},
            TextCase{"NulInside", {0x010F, ASCII, 7, Bytes("ab\0cd\0\0", 7), {}}, Bytes("ab\0cd\0\0", 7)},
            // v + 6 wraps around to data index 0 in 32 bits, where "Exif\0" stands.
            TextCase{"OffsetThatWouldWrapToTheStart", {0x010F, ASCII, 5, {}, Bytes("\xFA\xFF\xFF\xFF", 4)}, ""},
            TextCase{"OffsetLargest", {0x010F, ASCII, 5, {}, Bytes("\xFF\xFF\xFF\xFF", 4)}, ""},
            TextCase{"NotAscii", {0x010F, UNDEFINED, 4, {}, Bytes("abcd")}, ""})),
    [](const auto& p) {
      return std::string(std::get<1>(p.param).name) + (std::get<0>(p.param) ? "II" : "MM");
    });

TEST_P(Directory, ShortIsTheFirstTwoBytesOfTheValueField) {
  exif.ifd0.fieldBytes(0x0112, SHORT, 1, Bytes("\x01\x02\x03\x04", 4))
      .fieldBytes(0x0102, SHORT, 3, Bytes("\x12\x34\x56\x78", 4));  // three values: the offset's bytes
  ASSERT_EQ(parseJpeg(info, exif), EXIF_OK);
  EXPECT_EQ(info.Orientation, little() ? 0x0201 : 0x0102);
  EXPECT_EQ(info.BitsPerSample, little() ? 0x3412 : 0x1234);
}

struct RationalCase {
  const char* name;
  std::uint32_t num, den;
  double value;
};

void PrintTo(const RationalCase& c, std::ostream* os) { *os << c.name; }

class Rational : public ::testing::TestWithParam<std::tuple<bool, RationalCase>> {};

TEST_P(Rational, DividesUnsignedNumbers) {
  auto [little, c] = GetParam();
  Exif exif(little);
  exif.exifIfd().rational(0x829D, c.num, c.den);
  EXIFInfo info;
  ASSERT_EQ(parseJpeg(info, exif), EXIF_OK);
  EXPECT_EQ(info.FNumber, c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, Rational,
                         ::testing::Combine(::testing::Values(true, false),
                                            ::testing::Values(RationalCase{"ZeroDenominator", 1, 0, 0.0},
                                                              RationalCase{"LargestNumerator", 4294967295u, 1,
                                                                           4294967295.0},
                                                              RationalCase{"Half", 1, 2, 0.5},
                                                              RationalCase{"LargestBoth", 4294967295u,
                                                                           4294967295u, 1.0})),
                         [](const auto& p) {
                           return std::string(std::get<1>(p.param).name) + (std::get<0>(p.param) ? "II" : "MM");
                         });

// A RATIONAL may end on the last byte of the data; with one byte less, or an
// offset near 2^32, it yields 0.0 and not what an earlier entry left.
TEST_P(Directory, RationalOutOfTheDataYieldsZero) {
  exif.exifIfd().rational(0x829D, 28, 10).rational(0x829D, 56, 10);
  Bytes data = exif.data();
  ASSERT_EQ(parseData(info, data), EXIF_OK);
  EXPECT_EQ(info.FNumber, 5.6);

  EXIFInfo shortInfo;
  ASSERT_EQ(parseData(shortInfo, data.substr(0, data.size() - 1)), EXIF_OK);
  EXPECT_EQ(shortInfo.FNumber, 0.0);

  Exif far(little());
  far.exifIfd().rational(0x829A, 1, 4).raw(0x829A, RATIONAL, 1, 0xFFFFFFF8u).raw(0x829D, RATIONAL, 1, 0xFFFFFFFFu);
  EXIFInfo farInfo;
  farInfo.FNumber = 9.0;
  ASSERT_EQ(parseJpeg(farInfo, far), EXIF_OK);
  EXPECT_EQ(farInfo.ExposureTime, 0.0);
  EXPECT_EQ(farInfo.FNumber, 0.0);
}

TEST_P(Directory, LastMatchingEntryWins) {
  exif.ifd0.ascii(0x0132, "2001:01:01 00:00:00").ascii(0x0132, "2002:02:02 00:00:00");
  exif.ifd0.shortValue(0x0112, 3).longValue(0x0112, 5);  // a LONG Orientation changes nothing
  ASSERT_EQ(parseJpeg(info, exif), EXIF_OK);
  EXPECT_EQ(info.DateTime, Bytes("2002:02:02 00:00:00\0", 20));
  EXPECT_EQ(info.Orientation, 3);
}

TEST_P(Directory, LaterTextOutsideTheDataEmptiesTheField) {
  exif.ifd0.ascii(0x0132, "2001:01:01 00:00:00").raw(0x0132, ASCII, 20, 0x7FFFFFFF);
  ASSERT_EQ(parseJpeg(info, exif), EXIF_OK);
  EXPECT_EQ(info.DateTime, "");
}

TEST_P(Directory, TypesOutsideTheTableAreIgnored) {
  exif.ifd0.longValue(0x0112, 6).ascii(0x9003, "2010:01:01 00:00:00");  // DateTimeOriginal belongs to Exif
  exif.exifIfd()
      .ascii(0x010F, "Make in the wrong directory")
      .rational(0x9201, 5, 1, SRATIONAL)
      .rational(0x9204, 1, 3, SRATIONAL)
      .shortValue(0x8827, 100, SSHORT)
      .rational(0x920A, 50, 1, SRATIONAL);
  ASSERT_EQ(parseJpeg(info, exif), EXIF_OK);
  EXPECT_EQ(info.Orientation, 0);
  EXPECT_EQ(info.DateTimeOriginal, "");
  EXPECT_EQ(info.Make, "");
  EXPECT_EQ(info.ShutterSpeedValue, 0.0);
  EXPECT_EQ(info.ExposureBiasValue, 0.0);
  EXPECT_EQ(info.ISOSpeedRatings, 0);
  EXPECT_EQ(info.FocalLength, 0.0);
}

TEST_P(Directory, FlashIsSetByAnyByteOfTheValueField) {
  struct {
    Bytes field;
    std::uint8_t flash;
  } cases[] = {{Bytes("\0\0\0\0", 4), 0}, {Bytes("\0\0\0\1", 4), 1}, {Bytes("\x10\0\0\0", 4), 1},
               {Bytes("\0\x10\0\0", 4), 1}};
  for (const auto& c : cases) {
    Exif e(little());
    e.exifIfd().fieldBytes(0x9209, SHORT, 1, c.field);
    EXIFInfo r;
    ASSERT_EQ(parseJpeg(r, e), EXIF_OK);
    EXPECT_EQ(r.Flash, c.flash) << testing::PrintToString(c.field);
  }
}

TEST_P(Directory, PixelDimensionsFromShortOrLong) {
  exif.exifIfd().shortValue(0xA002, 65535).longValue(0xA003, 4000);
  ASSERT_EQ(parseJpeg(info, exif), EXIF_OK);
  EXPECT_EQ(info.PixelXDimension, 65535u);
  EXPECT_EQ(info.PixelYDimension, 4000u);

  Exif other(little());
  other.exifIfd().shortValue(0xA002, 4000).rational(0xA003, 4000, 1);
  EXIFInfo r;
  ASSERT_EQ(parseJpeg(r, other), EXIF_OK);
  EXPECT_EQ(r.PixelXDimension, 4000u);
  EXPECT_EQ(r.PixelYDimension, 0u);
}

// The pointer is taken whatever its type, unless the type is one the entry
// decoder does not handle.
TEST_P(Directory, ExifPointerOfAnyHandledType) {
  for (std::uint16_t type = 0; type <= 13; ++type) {
    Exif e(little());
    e.exifIfd().ascii(0x9003, "2010:01:01 00:00:00");
    Bytes data = e.data();
    // Rewrite the type of the pointer entry, IFD0's only entry (at data index 16).
    Bytes typeBytes;
    Endian{little()}.put16(typeBytes, type);
    data.replace(16 + 2, 2, typeBytes);
    EXIFInfo r;
    ASSERT_EQ(parseData(r, data), EXIF_OK);
    bool followed = type == 1 || type == 2 || type == 3 || type == 4 || type == 5 || type == 7 || type == 9 ||
                    type == 10;
    EXPECT_EQ(r.DateTimeOriginal.empty(), !followed) << "type " << type;
  }
}

// An Exif directory start of L-3 or beyond is absent; at L-4 its count is read
// and its table can never fit.
TEST_P(Directory, ExifPointerNearTheEnd) {
  for (std::uint32_t back : {1u, 2u, 3u, 4u}) {
    Exif e(little());
    e.ifd0.ascii(0x010F, "ab").raw(0x8769, LONG, 1, 0);
    std::uint32_t length = static_cast<std::uint32_t>(e.data().size()) + 8;
    e.ifd0 = Ifd(little());
    e.ifd0.ascii(0x010F, "ab").raw(0x8769, LONG, 1, length - back - 6);
    Bytes data = e.data() + Bytes(8, '\0');
    EXIFInfo r;
    EXPECT_EQ(parseData(r, data), back == 4 ? EXIF_ERR_CORRUPT : EXIF_OK) << back;
    EXPECT_EQ(r.Make, Bytes("ab\0", 3)) << "IFD0 fields stay";
  }
  Exif far(little());
  far.ifd0.raw(0x8769, LONG, 1, 0xFFFFFFFEu);
  EXIFInfo r;
  EXPECT_EQ(parseJpeg(r, far), EXIF_OK);
}

// A sub-IFD whose table does not fit ends the parse; IFD0 stays, GPS is not read.
TEST_P(Directory, ExifIfdThatDoesNotFitIsCorrupt) {
  exif.ifd0.ascii(0x0132, "2001:01:01 00:00:00");
  exif.exifIfd().ascii(0x9003, "2010:01:01 00:00:00");
  exif.gpsIfd().byte(1, 'S');
  Bytes data = exif.data();
  EXIFInfo sound;
  ASSERT_EQ(parseData(sound, data), EXIF_OK);
  ASSERT_EQ(sound.GPSLatitudeRef, 'S');

  std::size_t exifCount = 6 + 8 + exif.ifd0.size() + 2 * 12;  // IFD0 gained two pointers
  data[exifCount] = data[exifCount + 1] = '\x7F';
  EXPECT_EQ(parseData(info, data), EXIF_ERR_CORRUPT);
  EXPECT_EQ(info.DateTime, Bytes("2001:01:01 00:00:00\0", 20));
  EXPECT_EQ(info.DateTimeOriginal, "");
  EXPECT_EQ(info.GPSLatitudeRef, 0);
}

}  // namespace
