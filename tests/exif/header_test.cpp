// The JPEG and TIFF header tests of parseFrom and parseFromEXIFSegment, their
// status codes, and what the record holds after each of them.
#include <gtest/gtest.h>

#include <string>

#include "exif.h"
#include "kit/exif_builder.h"
#include "support/test_names.h"

namespace {

using exiftest::Bytes;

Bytes soi() { return Bytes("\xFF\xD8", 2); }

// Exif data with a sound header and an empty IFD0.
Bytes emptyExif(bool little = true) { return exiftest::Exif(little).data(); }

struct StatusCase {
  const char* name;
  // The whole input handed to parseFrom, from the start-of-image bytes on.
  Bytes bytes;
  int status;
  bool cleared;  // whether parseFrom got as far as clearing the record
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class ParseFromStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ParseFromStatus, GivesStatusAndClearsOnlyAfterTheFirstTests) {
  const StatusCase& c = GetParam();
  EXIFInfo info;
  // Both fields get values that a cleared record cannot hold, so a record left alone can be told
  // from a cleared one.
  info.Make = "earlier";
  info.Orientation = 6;
  EXPECT_EQ(info.parseFrom(c.bytes), c.status);
  if (c.cleared) {
    EXPECT_EQ(info.Make, "");
    EXPECT_EQ(info.Orientation, 0);
  } else {
    EXPECT_EQ(info.Make, "earlier");
    EXPECT_EQ(info.Orientation, 6);
  }
}

// Writes whatever length it is given, without regard to the payload, so that a case can state a
// false one. The high byte comes first, as in every JPEG segment, and a truthful length is the
// payload's size plus 2, since the field counts itself.
Bytes app1WithLength(unsigned length, const Bytes& payload) {
  return soi() + "\xFF\xE1" + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + payload;
}

// Puts the signature and the byte-order mark before rest. The caller must build rest with an
// explicit length, because it contains NULs.
Bytes header(const char* order, const Bytes& rest) { return Bytes("Exif\0\0", 6) + order + rest; }

// Input under four bytes is EXIF_ERR_NOT_FOUND even when it does not start like a JPEG; from four
// bytes on, a wrong start is EXIF_ERR_NOT_JPEG. The length must be at least 16: 2 for itself, 6
// for the signature and 8 for the TIFF header. SegmentPastTheEnd claims size + 3 where size + 2
// would fit. In MarkerInsideAnEarlierSegment the four payload bytes of an FF E0 segment look like
// an APP1 marker with length 16; the search stops there, finds no signature, and does not go on to
// the sound segment behind it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFromStatus,
    ::testing::Values(
        StatusCase{"Empty", Bytes(), EXIF_ERR_NOT_FOUND, false},
        StatusCase{"OneByte", Bytes("\xFF", 1), EXIF_ERR_NOT_FOUND, false},
        StatusCase{"ThreeBytesOfAnImage", Bytes("\xFF\xD8\xFF", 3), EXIF_ERR_NOT_FOUND, false},
        StatusCase{"ThreeBytesOfText", Bytes("abc"), EXIF_ERR_NOT_FOUND, false},
        StatusCase{"NoStartOfImage", Bytes("\xFF\xD9\xFF\xE1\x00\x10", 6), EXIF_ERR_NOT_JPEG, false},
        StatusCase{"SecondByteWrong", Bytes("\xFF\xD7\x00\x00", 4), EXIF_ERR_NOT_JPEG, false},
        StatusCase{"NoApp1Marker", soi() + exiftest::comment(40), EXIF_ERR_NOT_FOUND, true},
        StatusCase{"MarkerInLastTwoBytes", soi() + "abcd\xFF\xE1", EXIF_ERR_NOT_FOUND, true},
        StatusCase{"MarkerWithOneLengthByte", soi() + Bytes("abcd\xFF\xE1\x00", 7), EXIF_ERR_NOT_FOUND, true},
        StatusCase{"Length15", app1WithLength(15, emptyExif()), EXIF_ERR_CORRUPT, true},
        StatusCase{"SegmentPastTheEnd", app1WithLength(static_cast<unsigned>(emptyExif().size()) + 3, emptyExif()),
                   EXIF_ERR_CORRUPT, true},
        StatusCase{"FirstApp1IsNotExif",
                   soi() + exiftest::app1(Bytes("http://ns.adobe.com/xap/1.0/\0", 29)) + exiftest::app1(emptyExif()),
                   EXIF_ERR_NOT_FOUND, true},
        StatusCase{"SignatureWrong", exiftest::jpeg(Bytes("Exif\0\1", 6) + emptyExif().substr(6)), EXIF_ERR_NOT_FOUND,
                   true},
        StatusCase{"MarkerInsideAnEarlierSegment",
                   soi() + Bytes("\xFF\xE0\x00\x06\xFF\xE1\x00\x10", 8) + exiftest::app1(emptyExif()),
                   EXIF_ERR_NOT_FOUND, true},
        StatusCase{"SoundEmptyIfd0", exiftest::jpeg(emptyExif()), EXIF_OK, true}),
    exiftest::CaseName());

// The 20 bytes FF D8, FF E1, 00 10, the signature, "II", 2A 00, 08 00 00 00:
// the segment passes, the header is accepted, and IFD0's count has no room.
TEST(ParseFrom, SmallestSegmentLeavesNoRoomForIfd0Count) {
  Bytes bytes = soi() + Bytes("\xFF\xE1\x00\x10", 4) + header("II", Bytes("\x2A\x00\x08\x00\x00\x00", 6));
  ASSERT_EQ(bytes.size(), 20u);
  EXIFInfo info;
  EXPECT_EQ(info.parseFrom(bytes), EXIF_ERR_CORRUPT);
  // The byte order is stored before IFD0 is looked at, so it is there despite the error.
  EXPECT_EQ(info.ByteOrder, 1);
}

TEST(ParseFrom, NullDataIsNotFound) {
  EXIFInfo info;
  // The length of 100 makes sure that the null pointer itself is what gets refused, not a size of
  // zero.
  EXPECT_EQ(info.parseFrom(nullptr, 100), EXIF_ERR_NOT_FOUND);
  EXPECT_EQ(info.parseFromEXIFSegment(nullptr, 100), EXIF_ERR_NOT_FOUND);
}

TEST(ParseFrom, StringOverloadParsesTheSameBytes) {
  exiftest::Exif exif(false);
  exif.ifd0.ascii(0x010F, "Maker");
  Bytes file = exiftest::jpeg(exif.data());
  EXIFInfo a, b;
  EXPECT_EQ(a.parseFrom(file), EXIF_OK);
  EXPECT_EQ(b.parseFrom(reinterpret_cast<const unsigned char*>(file.data()), static_cast<unsigned>(file.size())),
            EXIF_OK);
  EXPECT_EQ(a.Make, b.Make);
  EXPECT_EQ(a.Make, Bytes("Maker\0", 6));
}

// The length handed on reaches to the end of the caller's data, not to the end
// of the APP1 segment: a value stored after the segment is still read.
TEST(ParseFrom, ExifDataReachesPastTheSegmentToTheEndOfTheData) {
  exiftest::Exif exif(true);
  exif.ifd0.ascii(0x010F, "Maker");
  Bytes data = exif.data();
  // "Maker" and its NUL take 6 bytes, too many for the 4-byte value field, so the text was stored
  // after IFD0 at the very end of the data.
  Bytes segment = data.substr(0, data.size() - 6);  // the text lies after the segment
  // app1 is given the shortened data, so its length ends before the text, which then follows as
  // loose bytes. The offset in the entry still points to the right place, because the order of the
  // bytes is unchanged.
  Bytes file = soi() + exiftest::app1(segment) + data.substr(data.size() - 6);
  EXIFInfo info;
  EXPECT_EQ(info.parseFrom(file), EXIF_OK);
  EXPECT_EQ(info.Make, Bytes("Maker\0", 6));
}

struct SegmentCase {
  const char* name;
  Bytes data;
  int status;
  // As 7 is neither of the two values the parser stores, finding it afterwards means that no byte
  // order was set.
  int byteOrder;  // what ByteOrder holds afterwards; it starts at 7
};

void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }

class SegmentStatus : public ::testing::TestWithParam<SegmentCase> {};

// Calls the segment parser directly, with no JPEG around the data, so index 0 is the first byte of
// the signature.
TEST_P(SegmentStatus, GivesStatusAndByteOrder) {
  const SegmentCase& c = GetParam();
  EXIFInfo info;
  info.ByteOrder = 7;
  EXPECT_EQ(info.parseFromEXIFSegment(reinterpret_cast<const unsigned char*>(c.data.data()),
                                      static_cast<unsigned>(c.data.size())),
            c.status);
  EXPECT_EQ(info.ByteOrder, c.byteOrder);
}

// The cases follow the order of the tests: signature, room for the 14 bytes of signature and TIFF
// header, byte-order mark, the number 42, the offset of IFD0, then its table. ByteOrder is stored
// once the mark is accepted, so a wrong 42 already leaves 1 or 0 behind, while an unknown mark
// leaves 7. In 32 bits FFFFFFFA + 8 would give 2 and FFFFFFFF + 8 would give 7, both of which look
// like small offsets inside the data. EmptyIfd0 is the smallest that passes: 14 bytes, a 2-byte
// count and a 4-byte link make 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentStatus,
    ::testing::Values(
        SegmentCase{"FiveBytes", Bytes("Exif\0", 5), EXIF_ERR_NOT_FOUND, 7},
        SegmentCase{"SignatureOnly", Bytes("Exif\0\0", 6), EXIF_ERR_CORRUPT, 7},
        SegmentCase{"ThirteenBytes", header("II", Bytes("\x2A\x00\x08\x00\x00", 5)), EXIF_ERR_CORRUPT, 7},
        SegmentCase{"WrongSignature", header("II", Bytes("\x2A\x00\x08\x00\x00\x00\x00\x00", 8)).replace(0, 1, "e"),
                    EXIF_ERR_NOT_FOUND, 7},
        SegmentCase{"MarkIM", header("IM", Bytes("\x2A\x00\x08\x00\x00\x00\x00\x00", 8)), EXIF_ERR_BYTE_ORDER, 7},
        SegmentCase{"MarkMI", header("MI", Bytes("\x00\x2A\x00\x00\x00\x08\x00\x00", 8)), EXIF_ERR_BYTE_ORDER, 7},
        SegmentCase{"MarkXX", header("XX", Bytes("\x00\x2A\x00\x00\x00\x08\x00\x00", 8)), EXIF_ERR_BYTE_ORDER, 7},
        SegmentCase{"FortyTwoInTheWrongOrder", header("II", Bytes("\x00\x2A\x08\x00\x00\x00\x00\x00", 8)),
                    EXIF_ERR_CORRUPT, 1},
        SegmentCase{"FortyThreeBigEndian", header("MM", Bytes("\x00\x2B\x00\x00\x00\x08\x00\x00", 8)), EXIF_ERR_CORRUPT,
                    0},
        // O + 8 must not wrap around to a small number.
        SegmentCase{"Ifd0OffsetNear2To32", header("II", Bytes("\x2A\x00\xFA\xFF\xFF\xFF\x00\x00", 8)), EXIF_ERR_CORRUPT,
                    1},
        SegmentCase{"Ifd0OffsetLargest", header("MM", Bytes("\x00\x2A\xFF\xFF\xFF\xFF\x00\x00", 8)), EXIF_ERR_CORRUPT,
                    0},
        // The count of IFD0 lies in the last two bytes, but its link does not fit.
        SegmentCase{"Ifd0CountOnly", header("II", Bytes("\x2A\x00\x08\x00\x00\x00\x00\x00", 8)), EXIF_ERR_CORRUPT, 1},
        SegmentCase{"EmptyIfd0", header("MM", Bytes("\x00\x2A\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00", 12)), EXIF_OK,
                    0}),
    exiftest::CaseName());

// Unlike parseFrom, the segment parser writes over only what the data supplies. A caller that
// reuses a record must call clear() first, or values from the earlier image remain.
TEST(ParseFromEXIFSegment, NeverClearsTheRecord) {
  exiftest::Exif exif(true);
  exif.ifd0.ascii(0x010F, "New");
  Bytes data = exif.data();
  EXIFInfo info;
  // Neither this nor the latitude occurs in the data, so both must come through the parse
  // unchanged.
  info.Model = "kept";
  info.GPSLatitudeDecimal = 1.5;
  EXPECT_EQ(info.parseFromEXIFSegment(reinterpret_cast<const unsigned char*>(data.data()),
                                      static_cast<unsigned>(data.size())),
            EXIF_OK);
  EXPECT_EQ(info.Make, Bytes("New\0", 4));
  EXPECT_EQ(info.Model, "kept");
  EXPECT_EQ(info.GPSLatitudeDecimal, 1.5);
}

TEST(EXIFInfo, NewAndClearedRecordsHoldZeros) {
  EXIFInfo info;
  info.Make = "x";
  info.FNumber = 2.8;
  info.GPSLatitudeRef = 'S';
  info.PixelXDimension = 10;
  info.clear();
  EXIFInfo fresh;
  // The same checks run on the cleared and on the new record, so clear() and the constructor
  // cannot drift apart on these fields. DateTimeOriginal was not set above and shows that clearing
  // leaves an empty field empty.
  for (const EXIFInfo* r : {&info, &fresh}) {
    EXPECT_EQ(r->Make, "");
    EXPECT_EQ(r->FNumber, 0.0);
    EXPECT_EQ(r->GPSLatitudeRef, 0);
    EXPECT_EQ(r->PixelXDimension, 0u);
    EXPECT_EQ(r->DateTimeOriginal, "");
  }
}

}  // namespace
