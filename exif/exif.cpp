// Exif reader: the JPEG APP1 search, the TIFF header, and the walks over IFD0,
// the Exif sub-IFD and the GPS IFD. All positions are data indexes, counted
// from the first byte of the "Exif\0\0" signature; the TIFF header starts at
// data index 6, so a TIFF offset v stored in the data is data index v + 6.
#include "exif.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <string>
#include <utility>

#include "byte_reader.h"

// The decimal degrees are defined to the last bit by double arithmetic, which
// excess precision (the x87 unit of 32-bit x86) would change.
#if FLT_EVAL_METHOD != 0
#error "the Exif reader needs double arithmetic without excess precision (on 32-bit x86: -msse2 -mfpmath=sse)"
#endif

using photonym::ByteReader;
using photonym::LoadedBytes;

namespace {

constexpr std::uint64_t kTiffStart = 6;  // data index of the TIFF header
constexpr std::uint64_t kEntrySize = 12;

// TIFF field types.
enum : std::uint16_t {
  kByte = 1,
  kAscii = 2,
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kUndefined = 7,
  kSLong = 9,
  kSRational = 10,
};

// The tag an entry of an unhandled type gets, so that no table row matches it.
constexpr std::uint16_t kUnhandledTag = 0x00FF;

struct IfdEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t valueOffset = 0;
  std::uint32_t count = 0;
  std::string textValue;
  std::uint16_t shortValue = 0;
  std::uint32_t longValue = 0;
  // A RATIONAL whose eight bytes lie outside the data keeps this 0.0, the same
  // value a zero denominator gives.
  double rationalValue = 0.0;
  std::uint8_t byteValue = 0;
};

double rationalAt(const ByteReader& r, std::uint64_t at) {
  std::uint32_t numerator = r.u32(at);
  std::uint32_t denominator = r.u32(at + 4);
  return denominator == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(denominator);
}

// The bit of a type in a set of types; types from 32 on are in no set.
constexpr std::uint32_t typeBit(std::uint16_t type) { return type < 32 ? 1u << type : 0u; }

// The types whose entries keep their tag: the five that are decoded, and
// UNDEFINED, SLONG and SRATIONAL, for which nothing is. An entry of any other
// type loses its tag.
constexpr std::uint32_t kAnyKeptType = typeBit(kByte) | typeBit(kAscii) | typeBit(kShort) | typeBit(kLong) |
                                       typeBit(kRational) | typeBit(kUndefined) | typeBit(kSLong) | typeBit(kSRational);

// ASCII values of up to four bytes sit in the value field itself; longer ones
// are found through the offset, and are left empty when they leave the data.
std::string asciiValue(const ByteReader& r, std::uint64_t entry, std::uint32_t count, std::uint32_t offset) {
  if (count <= 4) return r.text(entry + 8, count);
  std::uint64_t at = offset + kTiffStart;
  return r.fits(at, count) ? r.text(at, count) : std::string();
}

// Decodes the 12-byte entry at data index `entry`, which the caller has made
// sure lies inside the data. Numbers are taken from the value field whatever
// the count; only ASCII and RATIONAL values are followed through the offset.
IfdEntry parseIFEntry(const ByteReader& r, std::uint64_t entry) {
  IfdEntry e;
  e.tag = r.u16(entry);
  e.type = r.u16(entry + 2);
  e.count = r.u32(entry + 4);
  e.valueOffset = r.u32(entry + 8);
  switch (e.type) {
    case kByte:
      e.byteValue = r.u8(entry + 8);
      break;
    case kAscii:
      e.textValue = asciiValue(r, entry, e.count, e.valueOffset);
      break;
    case kShort:
      e.shortValue = r.u16(entry + 8);
      break;
    case kLong:
      e.longValue = e.valueOffset;
      break;
    case kRational: {
      std::uint64_t at = e.valueOffset + kTiffStart;
      if (r.fits(at, 8)) e.rationalValue = rationalAt(r, at);
      break;
    }
    default:
      if ((kAnyKeptType & typeBit(e.type)) == 0) e.tag = kUnhandledTag;
      break;
  }
  return e;
}

// What a directory walk fills: the record, and, from IFD0, where the two
// sub-directories begin (data indexes of their count fields; the data length
// marks a directory that is absent).
struct Walk {
  EXIFInfo& record;
  std::uint64_t exifStart;
  std::uint64_t gpsStart;
};

// One row of a directory's tag table: the tag, the TIFF types it accepts, and
// how the decoded entry is stored.
struct TagRule {
  std::uint16_t tag;
  std::uint32_t acceptedTypes;
  void (*store)(Walk&, IfdEntry&);
};

// The pointers are taken whatever their type, since only the raw value field
// is used.
constexpr TagRule kIfd0Rules[] = {
    {0x0102, typeBit(kShort), [](Walk& w, IfdEntry& e) { w.record.BitsPerSample = e.shortValue; }},
    {0x010E, typeBit(kAscii), [](Walk& w, IfdEntry& e) { w.record.ImageDescription = std::move(e.textValue); }},
    {0x010F, typeBit(kAscii), [](Walk& w, IfdEntry& e) { w.record.Make = std::move(e.textValue); }},
    {0x0110, typeBit(kAscii), [](Walk& w, IfdEntry& e) { w.record.Model = std::move(e.textValue); }},
    {0x0112, typeBit(kShort), [](Walk& w, IfdEntry& e) { w.record.Orientation = e.shortValue; }},
    {0x0131, typeBit(kAscii), [](Walk& w, IfdEntry& e) { w.record.Software = std::move(e.textValue); }},
    {0x0132, typeBit(kAscii), [](Walk& w, IfdEntry& e) { w.record.DateTime = std::move(e.textValue); }},
    {0x8298, typeBit(kAscii), [](Walk& w, IfdEntry& e) { w.record.Copyright = std::move(e.textValue); }},
    {0x8769, kAnyKeptType, [](Walk& w, IfdEntry& e) { w.exifStart = e.valueOffset + kTiffStart; }},
    {0x8825, kAnyKeptType, [](Walk& w, IfdEntry& e) { w.gpsStart = e.valueOffset + kTiffStart; }},
};

std::uint32_t pixelDimension(const IfdEntry& e) { return e.type == kShort ? e.shortValue : e.longValue; }

constexpr TagRule kExifRules[] = {
    {0x829A, typeBit(kRational), [](Walk& w, IfdEntry& e) { w.record.ExposureTime = e.rationalValue; }},
    {0x829D, typeBit(kRational), [](Walk& w, IfdEntry& e) { w.record.FNumber = e.rationalValue; }},
    {0x8827, typeBit(kShort), [](Walk& w, IfdEntry& e) { w.record.ISOSpeedRatings = e.shortValue; }},
    {0x9003, typeBit(kAscii), [](Walk& w, IfdEntry& e) { w.record.DateTimeOriginal = std::move(e.textValue); }},
    {0x9004, typeBit(kAscii), [](Walk& w, IfdEntry& e) { w.record.DateTimeDigitized = std::move(e.textValue); }},
    {0x9201, typeBit(kRational), [](Walk& w, IfdEntry& e) { w.record.ShutterSpeedValue = e.rationalValue; }},
    {0x9204, typeBit(kRational), [](Walk& w, IfdEntry& e) { w.record.ExposureBiasValue = e.rationalValue; }},
    {0x9206, typeBit(kRational), [](Walk& w, IfdEntry& e) { w.record.SubjectDistance = e.rationalValue; }},
    {0x9207, typeBit(kShort), [](Walk& w, IfdEntry& e) { w.record.MeteringMode = e.shortValue; }},
    // Flash is 1 when any bit of the value field is set, not only bit 0.
    {0x9209, typeBit(kShort), [](Walk& w, IfdEntry& e) { w.record.Flash = e.valueOffset != 0; }},
    {0x920A, typeBit(kRational), [](Walk& w, IfdEntry& e) { w.record.FocalLength = e.rationalValue; }},
    {0x9291, typeBit(kAscii), [](Walk& w, IfdEntry& e) { w.record.SubSecTimeOriginal = std::move(e.textValue); }},
    {0xA002, typeBit(kShort) | typeBit(kLong),
     [](Walk& w, IfdEntry& e) { w.record.PixelXDimension = pixelDimension(e); }},
    {0xA003, typeBit(kShort) | typeBit(kLong),
     [](Walk& w, IfdEntry& e) { w.record.PixelYDimension = pixelDimension(e); }},
    {0xA405, typeBit(kShort), [](Walk& w, IfdEntry& e) { w.record.FocalLengthIn35mmFilm = e.shortValue; }},
};

template <std::size_t N>
constexpr bool inTagOrder(const TagRule (&rules)[N]) {
  for (std::size_t k = 1; k < N; ++k)
    if (rules[k - 1].tag >= rules[k].tag) return false;
  return true;
}
static_assert(inTagOrder(kIfd0Rules) && inTagOrder(kExifRules), "rows stand in tag order");

// Finds the row of a tag in one directory's table. The entries of a directory
// stand in ascending tag order (TIFF 6.0, section 2), as the rows do, so each
// search goes on from where the last one ended; an entry out of order makes
// it start over.
class RowFinder {
 public:
  template <std::size_t N>
  explicit RowFinder(const TagRule (&rules)[N]) : begin_(rules), end_(rules + N), next_(rules) {}

  const TagRule* find(std::uint16_t tag) {
    if (tag <= last_) next_ = begin_;
    last_ = tag;
    while (next_ != end_ && next_->tag < tag) ++next_;
    return next_ != end_ && next_->tag == tag ? next_ : nullptr;
  }

 private:
  const TagRule* begin_;
  const TagRule* end_;
  const TagRule* next_;
  int last_ = -1;
};

// Applies the row that matches the entry at `entry`, if any. Tag and type are
// looked at first, so that an entry that no row takes is never decoded: its
// value could change nothing.
void applyRow(RowFinder& rows, const ByteReader& r, std::uint64_t entry, Walk& walk) {
  const TagRule* row = rows.find(r.u16(entry));
  if (row == nullptr || (row->acceptedTypes & typeBit(r.u16(entry + 2))) == 0) return;
  IfdEntry e = parseIFEntry(r, entry);
  row->store(walk, e);
}

// Calls visit(entry) for the data index of each entry of the directory whose
// count field is at `start`, in directory order. The count, the entries and
// the 4-byte link to the next directory must all lie in the data; false, and
// no entry visited, when they do not.
template <typename Visit>
bool forEachEntry(const ByteReader& r, std::uint64_t start, Visit visit) {
  std::uint64_t n = r.u16(start);
  if (!r.fits(start, 2 + kEntrySize * n + 4)) return false;
  for (std::uint64_t k = 0; k < n; ++k) visit(start + 2 + kEntrySize * k);
  return true;
}

// A sub-directory is present when at least four bytes lie at its start.
bool directoryPresent(const ByteReader& r, std::uint64_t start) { return r.fits(start, 4); }

// IFD0, whose count field is at data index ifd0 (already known to lie in the
// data). Pointers late in IFD0 count as much as early ones.
bool walkIfd0(const ByteReader& r, std::uint64_t ifd0, Walk& walk) {
  walk.exifStart = walk.gpsStart = r.length();
  RowFinder rows(kIfd0Rules);
  return forEachEntry(r, ifd0, [&](std::uint64_t entry) { applyRow(rows, r, entry, walk); });
}

bool walkExifIfd(const ByteReader& r, Walk& walk) {
  if (!directoryPresent(r, walk.exifStart)) return true;
  RowFinder rows(kExifRules);
  return forEachEntry(r, walk.exifStart, [&](std::uint64_t entry) { applyRow(rows, r, entry, walk); });
}

// The record's fields for latitude or longitude, and the reference letter
// that makes the coordinate negative.
struct Coordinate {
  double& degrees;
  double& minutes;
  double& seconds;
  double& decimal;
  char& ref;
  char negative;
};

// A reference entry records its byte and negates the value already stored.
void applyCoordinateRef(const Coordinate& c, std::uint8_t byte) {
  c.ref = static_cast<char>(byte);
  if (c.ref == c.negative) c.decimal = -c.decimal;
}

// Three RATIONALs (degrees, minutes, seconds) behind the offset; the value
// entry applies the reference already stored. The grouping of the sum is part
// of the result's last bit.
void applyCoordinate(const ByteReader& r, const Coordinate& c, std::uint16_t type, std::uint32_t count,
                     std::uint64_t at) {
  if (type != kRational || count != 3 || !r.fits(at, 24)) return;
  c.degrees = rationalAt(r, at);
  c.minutes = rationalAt(r, at + 8);
  c.seconds = rationalAt(r, at + 16);
  c.decimal = (c.degrees + c.minutes / 60.0) + c.seconds / 3600.0;
  if (c.ref == c.negative) c.decimal = -c.decimal;
}

// One GPS entry, decoded in place. A reference entry negates the value
// already stored and a value entry applies the reference already stored, so
// either order of the pair gives the same sign.
void applyGpsEntry(const ByteReader& r, std::uint64_t entry, EXIFInfo& x) {
  std::uint16_t tag = r.u16(entry);
  if (tag == 0 || tag > 6) return;
  std::uint16_t type = r.u16(entry + 2);
  std::uint32_t count = r.u32(entry + 4);
  std::uint64_t value = r.u32(entry + 8) + kTiffStart;
  std::uint8_t ref = r.u8(entry + 8);  // first byte of the value field, as stored
  const Coordinate latitude{x.GPSLatitudeDegrees, x.GPSLatitudeMinutes, x.GPSLatitudeSeconds,
                            x.GPSLatitudeDecimal, x.GPSLatitudeRef,     'S'};
  const Coordinate longitude{x.GPSLongitudeDegrees, x.GPSLongitudeMinutes, x.GPSLongitudeSeconds,
                             x.GPSLongitudeDecimal, x.GPSLongitudeRef,     'W'};
  switch (tag) {
    case 1:
      applyCoordinateRef(latitude, ref);
      break;
    case 2:
      applyCoordinate(r, latitude, type, count, value);
      break;
    case 3:
      applyCoordinateRef(longitude, ref);
      break;
    case 4:
      applyCoordinate(r, longitude, type, count, value);
      break;
    case 5:
      x.GPSAltitudeRef = ref;
      if (ref == 1) x.GPSAltitudeValue = -x.GPSAltitudeValue;
      break;
    case 6:
      if (type != kRational || !r.fits(value, 8)) break;
      x.GPSAltitudeValue = rationalAt(r, value);
      if (x.GPSAltitudeRef == 1) x.GPSAltitudeValue = -x.GPSAltitudeValue;
      break;
  }
}

bool walkGpsIfd(const ByteReader& r, Walk& walk) {
  if (!directoryPresent(r, walk.gpsStart)) return true;
  return forEachEntry(r, walk.gpsStart, [&](std::uint64_t entry) { applyGpsEntry(r, entry, walk.record); });
}

// Checks the signature and the TIFF header, then walks the directories.
int parseExifData(ByteReader& r, EXIFInfo& record) {
  static const char kSignature[] = {'E', 'x', 'i', 'f', '\0', '\0'};
  if (r.length() < 6) return EXIF_ERR_NOT_FOUND;
  if (!r.equals(0, kSignature, sizeof kSignature)) return EXIF_ERR_NOT_FOUND;
  if (r.length() < 14) return EXIF_ERR_CORRUPT;

  std::uint8_t first = r.u8(6);
  if ((first != 'I' && first != 'M') || r.u8(7) != first) return EXIF_ERR_BYTE_ORDER;
  record.ByteOrder = first == 'I' ? 1 : 0;
  r.setLittleEndian(first == 'I');
  if (r.u16(8) != 42) return EXIF_ERR_CORRUPT;

  std::uint64_t ifd0 = r.u32(10) + kTiffStart;
  if (!r.fits(ifd0, 2)) return EXIF_ERR_CORRUPT;

  Walk walk{record, 0, 0};
  if (!walkIfd0(r, ifd0, walk)) return EXIF_ERR_CORRUPT;
  if (!walkExifIfd(r, walk)) return EXIF_ERR_CORRUPT;
  if (!walkGpsIfd(r, walk)) return EXIF_ERR_CORRUPT;
  return EXIF_OK;
}

constexpr std::uint32_t kMinApp1Length = 16;

// The JPEG level: start-of-image, then the first FF E1 pair wherever it lies,
// and the APP1 length in front of the Exif data.
int parseJpeg(ByteReader& jpeg, EXIFInfo& record) {
  if (jpeg.length() < 4) return EXIF_ERR_NOT_FOUND;
  if (jpeg.u8(0) != 0xFF || jpeg.u8(1) != 0xD8) return EXIF_ERR_NOT_JPEG;
  record.clear();

  std::uint64_t marker = jpeg.findPair(0xFF, 0xE1);
  if (!jpeg.fits(marker, 4)) return EXIF_ERR_NOT_FOUND;
  std::uint64_t segmentLength = jpeg.u16(marker + 2);  // big-endian, counts its own two bytes
  if (!jpeg.fits(marker + 2, segmentLength) || segmentLength < kMinApp1Length) return EXIF_ERR_CORRUPT;
  ByteReader exif = jpeg.from(static_cast<std::uint32_t>(marker + 4));
  return parseExifData(exif, record);
}

}  // namespace

void EXIFInfo::clear() { *this = EXIFInfo(); }

int EXIFInfo::parseFrom(const unsigned char* data, unsigned length) {
  int status = EXIF_ERR_NOT_FOUND;
  parsePrefix(data, length, length, status);
  return status;
}

int EXIFInfo::parseFrom(const std::string& data) {
  return parseFrom(reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned>(data.size()));
}

int EXIFInfo::parseFromEXIFSegment(const unsigned char* data, unsigned length) {
  if (data == nullptr) return EXIF_ERR_NOT_FOUND;
  LoadedBytes bytes{data, length};
  ByteReader exif(bytes, length);
  return parseExifData(exif, *this);
}

bool EXIFInfo::parsePrefix(const unsigned char* data, unsigned loaded, unsigned length, int& status) {
  // With nothing loaded the pointer is never used, and may be null.
  if (data == nullptr && loaded > 0) {
    status = EXIF_ERR_NOT_FOUND;
    return true;
  }
  LoadedBytes bytes{data, std::min(loaded, length)};
  ByteReader jpeg(bytes, length);
  int result = parseJpeg(jpeg, *this);
  if (bytes.wantedMore) return false;
  status = result;
  return true;
}
