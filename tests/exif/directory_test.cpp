// IFD0 and Exif sub-IFD: entry decoding, the tag table and the fit tests, all
// run in both byte orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "exif.h"
#include "kit/exif_builder.h"
#include "support/parse_data.h"
#include "kit/record_compare.h"
#include "support/test_names.h"

namespace {

using exiftest::Bytes;
using exiftest::Exif;
using namespace exiftest;  // field types

int parseJpeg(EXIFInfo& info, const Exif& exif) { return info.parseFrom(exiftest::jpeg(exif.data())); }

class Directory : public ::testing::TestWithParam<bool> {
 protected:
  bool little() const { return GetParam(); }
  Exif exif{GetParam()};
  EXIFInfo info;
};

INSTANTIATE_TEST_SUITE_P(ByteOrder, Directory, ::testing::Values(true, false), exiftest::ByteOrderName());

// The sample camera gives every field of IFD0's and the Exif sub-IFD's tables
// a value of its own (the GPS fields: Gps.StoresDegreesMinutesSecondsAndReferences).
TEST_P(Directory, ReadsEveryTableField) {
  exif = exiftest::sampleCamera(little(), false);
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

// A structure that ends on the last byte of the data is read; with that byte
// cut off it does not fit. Each case is built so that its structure ends the
// data, and names the field that tells which happened.
struct FitCase {
  const char* name;
  std::function<void(Exif&)> build;
  std::function<std::string(const EXIFInfo&)> field;
  int wholeStatus;
  std::string whole;  // the field with every byte
  int cutStatus;
  std::string cut;  // the field with the last byte cut off
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitsExactly : public ::testing::TestWithParam<std::tuple<bool, FitCase>> {};

TEST_P(FitsExactly, OrNotAtAllWithOneByteLess) {
  auto [little, c] = GetParam();
  Exif exif(little);
  c.build(exif);
  Bytes data = exif.data();
  EXIFInfo whole, cut;
  EXPECT_EQ(parseData(whole, data), c.wholeStatus);
  EXPECT_EQ(c.field(whole), c.whole);
  EXPECT_EQ(parseData(cut, data.substr(0, data.size() - 1)), c.cutStatus);
  EXPECT_EQ(c.field(cut), c.cut);
}

std::string number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitsExactly,
    ::testing::Combine(
        ::testing::Values(true, false),
        ::testing::Values(
            // IFD0's count, entries and 4-byte link; nothing is stored from an
            // IFD0 that does not fit.
            FitCase{"Ifd0Link", [](Exif& e) { e.ifd0.shortValue(0x0112, 3).shortValue(0x0102, 8); },
                    [](const EXIFInfo& x) { return std::to_string(x.Orientation); }, EXIF_OK, "3", EXIF_ERR_CORRUPT,
                    "0"},
            // An ASCII value of five bytes, stored after IFD0.
            FitCase{"Text", [](Exif& e) { e.ifd0.ascii(0x010F, "Leic"); }, [](const EXIFInfo& x) { return x.Make; },
                    EXIF_OK, Bytes("Leic\0", 5), EXIF_OK, ""},
            // A RATIONAL out of the data yields 0.0, not what an earlier entry left.
            FitCase{"Rational", [](Exif& e) { e.exifIfd().rational(0x829D, 28, 10).rational(0x829D, 56, 10); },
                    [](const EXIFInfo& x) { return number(x.FNumber); }, EXIF_OK, "5.6", EXIF_OK, "0"},
            // The GPS IFD's link: a GPS table that does not fit fails the whole
            // parse, though the date was read; the GPS fields stay untouched.
            FitCase{"GpsLink",
                    [](Exif& e) {
                      e.exifIfd().ascii(0x9003, "2010:01:01 00:00:00");
                      e.gpsIfd().byte(1, 'S').byte(3, 'W');
                    },
                    [](const EXIFInfo& x) {
                      return x.DateTimeOriginal.substr(0, 4) +
                             std::string(1, x.GPSLatitudeRef ? x.GPSLatitudeRef : '-') +
                             std::string(1, x.GPSLongitudeRef ? x.GPSLongitudeRef : '-');
                    },
                    EXIF_OK, "2010SW", EXIF_ERR_CORRUPT, "2010--"},
            // Three GPS rationals, the last of which ends the data.
            FitCase{"GpsRationals",
                    [](Exif& e) {
                      e.gpsIfd().rationals(2, {{1, 1}, {2, 1}, {3, 1}});
                    },
                    [](const EXIFInfo& x) { return number(x.GPSLatitudeDegrees) + " " + number(x.GPSLatitudeDecimal); },
                    EXIF_OK, "1 1.03417", EXIF_OK, "0 0"})),
    exiftest::CaseAndByteOrderName());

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
    exiftest::CaseAndByteOrderName());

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

INSTANTIATE_TEST_SUITE_P(
    Cases, Rational,
    ::testing::Combine(::testing::Values(true, false),
                       ::testing::Values(RationalCase{"ZeroDenominator", 1, 0, 0.0},
                                         RationalCase{"LargestNumerator", 4294967295u, 1, 4294967295.0},
                                         RationalCase{"Half", 1, 2, 0.5},
                                         RationalCase{"LargestBoth", 4294967295u, 4294967295u, 1.0})),
    exiftest::CaseAndByteOrderName());

// A RATIONAL whose offset lies near 2^32 yields 0.0, and not what an earlier
// entry or the record held.
TEST_P(Directory, RationalFarOutOfTheDataYieldsZero) {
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
  } cases[] = {
      {Bytes("\0\0\0\0", 4), 0}, {Bytes("\0\0\0\1", 4), 1}, {Bytes("\x10\0\0\0", 4), 1}, {Bytes("\0\x10\0\0", 4), 1}};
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
    bool followed =
        type == 1 || type == 2 || type == 3 || type == 4 || type == 5 || type == 7 || type == 9 || type == 10;
    EXPECT_EQ(r.DateTimeOriginal.empty(), !followed) << "type " << type;
  }
}

// A sub-directory that starts at L-3 or beyond is absent; at L-4 its count is
// read and its table can never fit. The same holds for the Exif and the GPS
// pointer, and IFD0's fields stay either way; a pointer near 2^32 does not
// wrap around to a small data index.
TEST_P(Directory, PointerNearTheEnd) {
  for (std::uint16_t pointer : {std::uint16_t{0x8769}, std::uint16_t{0x8825}}) {
    for (std::uint32_t back : {1u, 2u, 3u, 4u}) {
      Exif e(little());
      e.ifd0.ascii(0x010F, "ab").raw(pointer, LONG, 1, 0);
      std::uint32_t length = static_cast<std::uint32_t>(e.data().size()) + 8;
      e.ifd0 = Ifd(little());
      e.ifd0.ascii(0x010F, "ab").raw(pointer, LONG, 1, length - back - 6);
      Bytes data = e.data() + Bytes(8, '\0');
      EXIFInfo r;
      EXPECT_EQ(parseData(r, data), back == 4 ? EXIF_ERR_CORRUPT : EXIF_OK) << pointer << " " << back;
      EXPECT_EQ(r.Make, Bytes("ab\0", 3)) << "IFD0 fields stay";
    }
    Exif far(little());
    far.ifd0.raw(pointer, LONG, 1, 0xFFFFFFFEu);
    EXIFInfo r;
    EXPECT_EQ(parseJpeg(r, far), EXIF_OK) << pointer;
  }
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
