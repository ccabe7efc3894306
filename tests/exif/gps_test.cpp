// The GPS IFD: its fit tests, the reference letters and their order, and the
// decimal degrees, in both byte orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "exif.h"
#include "kit/exif_builder.h"
#include "support/parse_data.h"
#include "kit/record_compare.h"
#include "support/test_names.h"

namespace {

using exiftest::Bytes;
using exiftest::Exif;
using exiftest::Ifd;
using namespace exiftest;

// One GPS entry, written by the builder: a reference letter, a coordinate of
// three rationals, or an altitude.
struct GpsEntry {
  // Coordinate and Ref entries are written under the tag given here, while addEntry writes
  // Altitude and AltitudeRef under the fixed tags 6 and 5, so changing tag has no effect on those
  // two kinds.
  enum Kind { Ref, Coordinate, Altitude, AltitudeRef } kind;
  std::uint16_t tag;
  // For Altitude this is the number of rationals to write, as it is for Coordinate.
  std::uint32_t a = 0;  // reference byte, or the count of the coordinate
  // Used for Coordinate and Altitude alone; addEntry writes a Ref as ASCII and an AltitudeRef as
  // BYTE whatever stands here.
  std::uint16_t type = RATIONAL;
};

// The cast is needed because a plain char that is signed may not be narrowed to an unsigned
// integer inside braces.
GpsEntry ref(std::uint16_t tag, char letter) { return {GpsEntry::Ref, tag, static_cast<unsigned char>(letter)}; }
// The defaults make a well-formed latitude; a case passes another count or type to build an entry
// that the parser should pass over.
GpsEntry latitude(std::uint32_t count = 3, std::uint16_t type = RATIONAL) {
  return {GpsEntry::Coordinate, 2, count, type};
}
GpsEntry longitude() { return {GpsEntry::Coordinate, 4, 3}; }

void addEntry(Ifd& gps, const GpsEntry& e) {
  switch (e.kind) {
    case GpsEntry::Ref:
      // A count of 2 stands for the letter and its closing NUL, which is short enough to sit in
      // the entry's own value field instead of at an offset.
      gps.fieldBytes(e.tag, ASCII, 2, Bytes(1, static_cast<char>(e.a)));
      break;
    case GpsEntry::Coordinate: {
      std::vector<std::pair<std::uint32_t, std::uint32_t>> dms = {{10, 1}, {1, 1}, {12, 1}, {5, 1}};
      // Cuts the list to the wanted count: 3 leaves 10, 1 and 12, that is 10 degrees 1 minute 12
      // seconds, and 4 keeps the surplus 5/1 too. A count above 4 would append 0/0 pairs.
      dms.resize(e.a);
      gps.rationals(e.tag, dms, e.type);
      break;
    }
    case GpsEntry::Altitude:
      // The parentheses select the constructor that repeats one value, so altitude(2) writes
      // 987/10 twice.
      gps.rationals(6, std::vector<std::pair<std::uint32_t, std::uint32_t>>(e.a, {987, 10}), e.type);
      break;
    case GpsEntry::AltitudeRef:
      // The count-and-character form keeps a zero byte, at which a C string would end.
      // altitudeRef(1) gives the byte 01, altitudeRef('1') the byte 31 hex.
      gps.fieldBytes(5, BYTE, 1, Bytes(1, static_cast<char>(e.a)));
      break;
  }
}

// The entries are written in the order listed, and that order is part of what is tested. A decimal
// that no entry touches is expected to be 0.0, and one that was negated while still zero to be
// -0.0.
struct SignCase {
  const char* name;
  std::vector<GpsEntry> entries;
  double latitude;
  double longitude;
  double altitude;
};

void PrintTo(const SignCase& c, std::ostream* os) { *os << c.name; }

class Sign : public ::testing::TestWithParam<std::tuple<bool, SignCase>> {};

// Compares doubles bit for bit, so that -0.0 differs from 0.0.
void expectSame(double have, double want, const char* what) {
  // The == alone would take -0.0 for 0.0, hence the second test on the sign bit. A NaN fails, as
  // it equals nothing.
  EXPECT_TRUE(have == want && std::signbit(have) == std::signbit(want))
      << what << ": have " << have << (std::signbit(have) ? " (negative)" : "") << ", want " << want;
}

TEST_P(Sign, FollowsTheReferencesInEntryOrder) {
  auto [little, c] = GetParam();
  Exif exif(little);
  // A reference into exif: the entries must be added through it before exif.data() is called, or
  // they would be absent from the parsed bytes.
  Ifd& gps = exif.gpsIfd();
  for (const GpsEntry& e : c.entries) addEntry(gps, e);
  EXIFInfo info;
  // Passed-over entries must not fail the parse, so the status is EXIF_OK even in the cases with a
  // wrong count or type.
  ASSERT_EQ(info.parseFrom(exiftest::jpeg(exif.data())), EXIF_OK);
  expectSame(info.GPSLatitudeDecimal, c.latitude, "latitude");
  expectSame(info.GPSLongitudeDecimal, c.longitude, "longitude");
  expectSame(info.GPSAltitudeValue, c.altitude, "altitude");
}

// The comparison is exact, so the grouping matters: 10 + (1/60.0 + 12/3600.0) rounds to 10.02, the
// double just below this one.
constexpr double kLat = 10.020000000000001;  // (10 + 1/60.0) + 12/3600.0, in that grouping
// The 987/10 that addEntry writes; one division rounds to the same double as this literal.
constexpr double kAlt = 98.7;

GpsEntry altitude(std::uint32_t count = 1, std::uint16_t type = RATIONAL) {
  return {GpsEntry::Altitude, 6, count, type};
}
GpsEntry altitudeRef(std::uint8_t byte) { return {GpsEntry::AltitudeRef, 5, byte}; }

// The sign cases show two rules. A coordinate stored after its S or W comes out negative, and an
// S, W or altitude reference of 1 negates whatever decimal is held when it is read. So in
// LatitudeSouthSouth the value goes kLat, -kLat, kLat, and in SouthLatitudeSouth it goes -0.0,
// -kLat, kLat. SouthAlone ends at -0.0 because the negated decimal was still zero, and
// SouthWithTwoValues does too because its latitude is passed over.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sign,
    ::testing::Combine(
        ::testing::Values(true, false),
        ::testing::Values(SignCase{"North", {ref(1, 'N'), latitude()}, kLat, 0.0, 0.0},
                          SignCase{"SouthThenLatitude", {ref(1, 'S'), latitude()}, -kLat, 0.0, 0.0},
                          SignCase{"LatitudeThenSouth", {latitude(), ref(1, 'S')}, -kLat, 0.0, 0.0},
                          SignCase{"LatitudeSouthSouth", {latitude(), ref(1, 'S'), ref(1, 'S')}, kLat, 0.0, 0.0},
                          SignCase{"SouthLatitudeSouth", {ref(1, 'S'), latitude(), ref(1, 'S')}, kLat, 0.0, 0.0},
                          SignCase{"SouthAlone", {ref(1, 'S')}, -0.0, 0.0, 0.0},
                          SignCase{"SouthWithTwoValues", {ref(1, 'S'), latitude(2)}, -0.0, 0.0, 0.0},
                          SignCase{"LowerCaseSouth", {ref(1, 's'), latitude()}, kLat, 0.0, 0.0},
                          SignCase{"SignedRationalsPassedOver", {ref(1, 'S'), latitude(3, SRATIONAL)}, -0.0, 0.0, 0.0},
                          SignCase{"FourValuesPassedOver", {latitude(4)}, 0.0, 0.0, 0.0},
                          SignCase{"WestThenLongitude", {ref(3, 'W'), longitude()}, 0.0, -kLat, 0.0},
                          SignCase{"LongitudeThenWest", {longitude(), ref(3, 'W')}, 0.0, -kLat, 0.0},
                          SignCase{"LowerCaseWest", {longitude(), ref(3, 'w')}, 0.0, kLat, 0.0},
                          SignCase{"SouthWest", {ref(1, 'S'), latitude(), ref(3, 'W'), longitude()}, -kLat, -kLat, 0.0},
                          SignCase{"BelowSeaLevel", {altitudeRef(1), altitude()}, 0.0, 0.0, -kAlt},
                          SignCase{"AltitudeThenBelow", {altitude(), altitudeRef(1)}, 0.0, 0.0, -kAlt},
                          SignCase{"AltitudeRefCharacterOne", {altitudeRef('1'), altitude()}, 0.0, 0.0, kAlt},
                          SignCase{"AltitudeOfTwoValuesUsesTheFirst", {altitude(2)}, 0.0, 0.0, kAlt},
                          SignCase{"AltitudeOfTypeShortPassedOver", {altitude(1, SHORT)}, 0.0, 0.0, 0.0},
                          SignCase{"BelowAlone", {altitudeRef(1)}, 0.0, 0.0, -0.0})),
    exiftest::CaseAndByteOrderName());

class Gps : public ::testing::TestWithParam<bool> {
 protected:
  bool little() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(ByteOrder, Gps, ::testing::Values(true, false), exiftest::ByteOrderName());

TEST_P(Gps, StoresDegreesMinutesSecondsAndReferences) {
  Exif exif(little());
  // The values differ from field to field, so a value stored in the wrong place shows up. The 0/0
  // seconds check that a zero denominator does not spoil the decimal.
  exif.gpsIfd()
      .byte(0, 2)  // GPSVersionID, passed over
      .fieldBytes(1, ASCII, 2, "S")
      .rationals(2, {{10, 1}, {1, 1}, {12, 1}})
      .fieldBytes(3, ASCII, 2, "E")
      .rationals(4, {{100, 1}, {30, 1}, {0, 0}})
      .fieldBytes(5, BYTE, 1, Bytes(1, '\0'))
      .rational(6, 1234, 10)
      .rationals(7, {{12, 1}, {0, 1}, {0, 1}})  // GPSTimeStamp, passed over
      .ascii(29, "2010:01:01");                 // GPSDateStamp, passed over
  EXIFInfo info;
  ASSERT_EQ(info.parseFrom(exiftest::jpeg(exif.data())), EXIF_OK);
  EXPECT_EQ(info.GPSLatitudeRef, 'S');
  // Degrees, minutes and seconds stay as stored, without a sign; the S shows only in the decimal
  // below.
  EXPECT_EQ(info.GPSLatitudeDegrees, 10.0);
  EXPECT_EQ(info.GPSLatitudeMinutes, 1.0);
  EXPECT_EQ(info.GPSLatitudeSeconds, 12.0);
  EXPECT_EQ(info.GPSLatitudeDecimal, -10.020000000000001);
  EXPECT_EQ(info.GPSLongitudeRef, 'E');
  EXPECT_EQ(info.GPSLongitudeDegrees, 100.0);
  EXPECT_EQ(info.GPSLongitudeMinutes, 30.0);
  EXPECT_EQ(info.GPSLongitudeSeconds, 0.0) << "0/0 gives 0.0";
  // 100 + 30/60 + 0 is exactly 100.5, and E leaves it positive.
  EXPECT_EQ(info.GPSLongitudeDecimal, 100.5);
  EXPECT_EQ(info.GPSAltitudeRef, 0);
  EXPECT_EQ(info.GPSAltitudeValue, 123.4);
}

// The example of the format's documentation, byte for byte: a big-endian
// reference entry 00 01, 00 02, 00 00 00 02, 53 00 00 00, and the same entry
// in little-endian order.
TEST_P(Gps, ReferenceEntryBytesAsStored) {
  Exif exif(little());
  // raw takes the value field as a number, so the number has to differ by byte order for 53 to
  // come first in the file both times.
  exif.gpsIfd().raw(1, ASCII, 2, little() ? 0x00000053u : 0x53000000u).rationals(2, {{10, 1}, {1, 1}, {12, 1}});
  Bytes data = exif.data();
  // The length is given because the bytes contain NULs, at which a plain literal would be cut
  // short.
  Bytes want = little() ? Bytes("\x01\x00\x02\x00\x02\x00\x00\x00\x53\x00\x00\x00", 12)
                        : Bytes("\x00\x01\x00\x02\x00\x00\x00\x02\x53\x00\x00\x00", 12);
  ASSERT_NE(data.find(want), Bytes::npos);
  EXIFInfo info;
  ASSERT_EQ(parseData(info, data), EXIF_OK);
  EXPECT_EQ(info.GPSLatitudeDecimal, -10.020000000000001);
}

// Without a GPS pointer the record holds what IFD0 gave and zeros in every
// other field, however it was filled before.
TEST_P(Gps, NoPointerLeavesEveryFieldZero) {
  Exif exif(little());
  exif.ifd0.ascii(0x0132, "2001:01:01 00:00:00");
  EXIFInfo info;
  // Fills the record, GPS fields included, so that the second parse has old values to clear.
  ASSERT_EQ(info.parseFrom(exiftest::jpeg(exiftest::sampleCamera(little(), true).data())), EXIF_OK);
  ASSERT_EQ(info.parseFrom(exiftest::jpeg(exif.data())), EXIF_OK);
  EXIFInfo want;
  // ByteOrder is set from the header of any accepted file, so the otherwise zero record needs it
  // as well as the date.
  want.ByteOrder = little() ? 1 : 0;
  want.DateTime = Bytes("2001:01:01 00:00:00\0", 20);
  EXPECT_EQ(exiftest::firstDifference(info, want), "");
}

TEST_P(Gps, EmptyDirectoryThatFitsIsFine) {
  Exif exif(little());
  // Called for its effect alone: it gives the file a GPS IFD and a pointer to it, though no entry
  // is added.
  exif.gpsIfd();
  EXIFInfo info;
  EXPECT_EQ(info.parseFrom(exiftest::jpeg(exif.data())), EXIF_OK);
  EXPECT_EQ(info.GPSLatitudeRef, 0);
}

// Coordinates whose offsets would wrap around in 32 bits are passed over.
// (Rationals that end the data, or miss it by a byte: FitsExactly.)
TEST_P(Gps, ValuesOutsideTheDataArePassedOver) {
  Exif exif(little());
  // With 6 added, the longitude's offset is FFFFFFF6, and its 24 bytes would end at 14 after
  // wrapping; the altitude would start at 2 and end at 10. A 32-bit sum would take both for values
  // inside the data. The sound latitude comes last to show that the entries after a bad one are
  // still read.
  exif.gpsIfd()
      .raw(2, RATIONAL, 3, 0xFFFFFFFAu)  // v + 6 wraps to data index 0 in 32 bits
      .raw(4, RATIONAL, 3, 0xFFFFFFF0u)
      .raw(6, RATIONAL, 1, 0xFFFFFFFCu)
      .rationals(2, {{1, 1}, {2, 1}, {3, 1}});
  Bytes data = exif.data();
  EXIFInfo info;
  ASSERT_EQ(parseData(info, data), EXIF_OK);
  EXPECT_EQ(info.GPSLatitudeDegrees, 1.0);
  EXPECT_EQ(info.GPSLongitudeDegrees, 0.0);
  EXPECT_EQ(info.GPSAltitudeValue, 0.0);
}

}  // namespace
