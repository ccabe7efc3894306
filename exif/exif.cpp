// Exif reader: the JPEG APP1 search, the TIFF header, and the walks over IFD0,
// the Exif sub-IFD and the GPS IFD. All positions are data indexes, counted
// from the first byte of the "Exif\0\0" signature; the TIFF header starts at
// data index 6, so a TIFF offset v stored in the data is data index v + 6.
#include "exif.h"

#include <cstdint>
#include <string>

#include "byte_reader.h"

using photonym::ByteReader;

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

double rationalAt(ByteReader& r, std::uint64_t at) {
  std::uint32_t numerator = r.u32(at);
  std::uint32_t denominator = r.u32(at + 4);
  return denominator == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(denominator);
}

// Types whose entries keep their tag although no value is decoded for them.
bool keepsTagUndecoded(std::uint16_t type) { return type == kUndefined || type == kSLong || type == kSRational; }

// ASCII values of up to four bytes sit in the value field itself; longer ones
// are found through the offset, and are left empty when they leave the data.
std::string asciiValue(ByteReader& r, std::uint64_t entry, std::uint32_t count, std::uint32_t offset) {
  if (count <= 4) return r.text(entry + 8, count);
  std::uint64_t at = offset + kTiffStart;
  return r.fits(at, count) ? r.text(at, count) : std::string();
}

// Decodes the 12-byte entry at data index `entry`, which the caller has made
// sure lies inside the data. Numbers are taken from the value field whatever
// the count; only ASCII and RATIONAL values are followed through the offset.
IfdEntry parseIFEntry(ByteReader& r, std::uint64_t entry) {
  IfdEntry e;
  e.tag = r.u16(entry);
  e.type = r.u16(entry + 2);
  e.count = r.u32(entry + 4);
  e.valueOffset = r.u32(entry + 8);
  switch (e.type) {
    case kByte: e.byteValue = r.u8(entry + 8); break;
    case kAscii: e.textValue = asciiValue(r, entry, e.count, e.valueOffset); break;
    case kShort: e.shortValue = r.u16(entry + 8); break;
    case kLong: e.longValue = e.valueOffset; break;
    case kRational: {
      std::uint64_t at = e.valueOffset + kTiffStart;
      if (r.fits(at, 8)) e.rationalValue = rationalAt(r, at);
      break;
    }
    default:
      if (!keepsTagUndecoded(e.type)) e.tag = kUnhandledTag;
      break;
  }
  return e;
}

constexpr std::uint32_t typeBit(std::uint16_t type) { return 1u << type; }

// One row of a directory's tag table: the tag, the TIFF types it accepts, and
// how the decoded entry is stored.
struct TagRule {
  std::uint16_t tag;
  std::uint32_t acceptedTypes;
  void (*store)(EXIFInfo&, const IfdEntry&);
};

const TagRule kIfd0Rules[] = {
    {0x0102, typeBit(kShort), [](EXIFInfo& x, const IfdEntry& e) { x.BitsPerSample = e.shortValue; }},
    {0x010E, typeBit(kAscii), [](EXIFInfo& x, const IfdEntry& e) { x.ImageDescription = e.textValue; }},
    {0x010F, typeBit(kAscii), [](EXIFInfo& x, const IfdEntry& e) { x.Make = e.textValue; }},
    {0x0110, typeBit(kAscii), [](EXIFInfo& x, const IfdEntry& e) { x.Model = e.textValue; }},
    {0x0112, typeBit(kShort), [](EXIFInfo& x, const IfdEntry& e) { x.Orientation = e.shortValue; }},
    {0x0131, typeBit(kAscii), [](EXIFInfo& x, const IfdEntry& e) { x.Software = e.textValue; }},
    {0x0132, typeBit(kAscii), [](EXIFInfo& x, const IfdEntry& e) { x.DateTime = e.textValue; }},
    {0x8298, typeBit(kAscii), [](EXIFInfo& x, const IfdEntry& e) { x.Copyright = e.textValue; }},
};

std::uint32_t pixelDimension(const IfdEntry& e) {
  return e.type == kShort ? e.shortValue : e.longValue;
}

const TagRule kExifRules[] = {
    {0x829A, typeBit(kRational), [](EXIFInfo& x, const IfdEntry& e) { x.ExposureTime = e.rationalValue; }},
    {0x829D, typeBit(kRational), [](EXIFInfo& x, const IfdEntry& e) { x.FNumber = e.rationalValue; }},
    {0x8827, typeBit(kShort), [](EXIFInfo& x, const IfdEntry& e) { x.ISOSpeedRatings = e.shortValue; }},
    {0x9003, typeBit(kAscii), [](EXIFInfo& x, const IfdEntry& e) { x.DateTimeOriginal = e.textValue; }},
    {0x9004, typeBit(kAscii), [](EXIFInfo& x, const IfdEntry& e) { x.DateTimeDigitized = e.textValue; }},
    {0x9201, typeBit(kRational), [](EXIFInfo& x, const IfdEntry& e) { x.ShutterSpeedValue = e.rationalValue; }},
    {0x9204, typeBit(kRational), [](EXIFInfo& x, const IfdEntry& e) { x.ExposureBiasValue = e.rationalValue; }},
    {0x9206, typeBit(kRational), [](EXIFInfo& x, const IfdEntry& e) { x.SubjectDistance = e.rationalValue; }},
    {0x9207, typeBit(kShort), [](EXIFInfo& x, const IfdEntry& e) { x.MeteringMode = e.shortValue; }},
    // Flash is 1 when any bit of the value field is set, not only bit 0.
    {0x9209, typeBit(kShort), [](EXIFInfo& x, const IfdEntry& e) { x.Flash = e.valueOffset != 0; }},
    {0x920A, typeBit(kRational), [](EXIFInfo& x, const IfdEntry& e) { x.FocalLength = e.rationalValue; }},
    {0x9291, typeBit(kAscii), [](EXIFInfo& x, const IfdEntry& e) { x.SubSecTimeOriginal = e.textValue; }},
    {0xA002, typeBit(kShort) | typeBit(kLong), [](EXIFInfo& x, const IfdEntry& e) { x.PixelXDimension = pixelDimension(e); }},
    {0xA003, typeBit(kShort) | typeBit(kLong), [](EXIFInfo& x, const IfdEntry& e) { x.PixelYDimension = pixelDimension(e); }},
    {0xA405, typeBit(kShort), [](EXIFInfo& x, const IfdEntry& e) { x.FocalLengthIn35mmFilm = e.shortValue; }},
};

template <std::size_t N>
void applyRules(const TagRule (&rules)[N], EXIFInfo& record, const IfdEntry& e) {
  for (const TagRule& rule : rules) {
    if (rule.tag == e.tag && (rule.acceptedTypes & typeBit(e.type)) != 0) {
      rule.store(record, e);
      return;
    }
  }
}

constexpr std::uint16_t kExifPointer = 0x8769;
constexpr std::uint16_t kGpsPointer = 0x8825;

// Where IFD0 says the two sub-directories begin, as data indexes of their
// count fields; the data length marks a directory that is absent.
struct SubIfdStarts {
  std::uint64_t exif;
  std::uint64_t gps;
};

// A directory's count, its n entries and the 4-byte link to the next one must
// all lie in the data.
bool tableFits(const ByteReader& r, std::uint64_t start, std::uint64_t n) {
  return r.fits(start, 2 + kEntrySize * n + 4);
}

// Reads IFD0, whose count field is at data index ifd0 (already known to lie in
// the data). The pointer tags are taken whatever their type, since only the
// raw value field is used. Returns false when the directory does not fit.
bool walkIfd0(ByteReader& r, std::uint64_t ifd0, EXIFInfo& record, SubIfdStarts& starts) {
  std::uint64_t n = r.u16(ifd0);
  if (!tableFits(r, ifd0, n)) return false;
  starts = {r.length(), r.length()};
  for (std::uint64_t k = 0; k < n && !r.starved(); ++k) {
    IfdEntry e = parseIFEntry(r, ifd0 + 2 + kEntrySize * k);
    if (e.tag == kExifPointer) {
      starts.exif = e.valueOffset + kTiffStart;
    } else if (e.tag == kGpsPointer) {
      starts.gps = e.valueOffset + kTiffStart;
    } else {
      applyRules(kIfd0Rules, record, e);
    }
  }
  return true;
}

// A sub-directory is present when at least four bytes lie at its start.
bool directoryPresent(const ByteReader& r, std::uint64_t start) { return r.fits(start, 4); }

// Reads the Exif sub-IFD. Returns false when its count, entries and link do
// not fit in the data.
bool walkExifIfd(ByteReader& r, std::uint64_t start, EXIFInfo& record) {
  if (!directoryPresent(r, start)) return true;
  std::uint64_t m = r.u16(start);
  if (!tableFits(r, start, m)) return false;
  for (std::uint64_t k = 0; k < m && !r.starved(); ++k) {
    applyRules(kExifRules, record, parseIFEntry(r, start + 2 + kEntrySize * k));
  }
  return true;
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
void applyCoordinate(ByteReader& r, const Coordinate& c, std::uint16_t type, std::uint32_t count,
                     std::uint64_t at) {
  if (type != kRational || count != 3 || !r.fits(at, 24)) return;
  c.degrees = rationalAt(r, at);
  c.minutes = rationalAt(r, at + 8);
  c.seconds = rationalAt(r, at + 16);
  c.decimal = (c.degrees + c.minutes / 60.0) + c.seconds / 3600.0;
  if (c.ref == c.negative) c.decimal = -c.decimal;
}

// One GPS entry. A reference entry negates the value already stored and a
// value entry applies the reference already stored, so either order of the
// pair gives the same sign.
void applyGpsEntry(ByteReader& r, std::uint64_t entry, EXIFInfo& x) {
  std::uint16_t tag = r.u16(entry);
  std::uint16_t type = r.u16(entry + 2);
  std::uint32_t count = r.u32(entry + 4);
  std::uint64_t value = r.u32(entry + 8) + kTiffStart;
  std::uint8_t ref = r.u8(entry + 8);  // first byte of the value field, as stored
  const Coordinate latitude{x.GPSLatitudeDegrees, x.GPSLatitudeMinutes, x.GPSLatitudeSeconds,
                            x.GPSLatitudeDecimal, x.GPSLatitudeRef, 'S'};
  const Coordinate longitude{x.GPSLongitudeDegrees, x.GPSLongitudeMinutes, x.GPSLongitudeSeconds,
                             x.GPSLongitudeDecimal, x.GPSLongitudeRef, 'W'};
  switch (tag) {
    case 1: applyCoordinateRef(latitude, ref); break;
    case 2: applyCoordinate(r, latitude, type, count, value); break;
    case 3: applyCoordinateRef(longitude, ref); break;
    case 4: applyCoordinate(r, longitude, type, count, value); break;
    case 5:
      x.GPSAltitudeRef = ref;
      if (ref == 1) x.GPSAltitudeValue = -x.GPSAltitudeValue;
      break;
    case 6:
      if (type != kRational || !r.fits(value, 8)) break;
      x.GPSAltitudeValue = rationalAt(r, value);
      if (x.GPSAltitudeRef == 1) x.GPSAltitudeValue = -x.GPSAltitudeValue;
      break;
    default:
      break;
  }
}

// Reads the GPS IFD. Returns false when its count, entries and link do not fit.
bool walkGpsIfd(ByteReader& r, std::uint64_t start, EXIFInfo& record) {
  if (!directoryPresent(r, start)) return true;
  std::uint64_t n = r.u16(start);
  if (!tableFits(r, start, n)) return false;
  for (std::uint64_t k = 0; k < n && !r.starved(); ++k) {
    applyGpsEntry(r, start + 2 + kEntrySize * k, record);
  }
  return true;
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

  SubIfdStarts starts{};
  if (!walkIfd0(r, ifd0, record, starts)) return EXIF_ERR_CORRUPT;
  if (!walkExifIfd(r, starts.exif, record)) return EXIF_ERR_CORRUPT;
  if (!walkGpsIfd(r, starts.gps, record)) return EXIF_ERR_CORRUPT;
  return EXIF_OK;
}

constexpr std::uint32_t kMinApp1Length = 16;

// The JPEG level: start-of-image, then the first FF E1 pair wherever it lies,
// and the APP1 length in front of the Exif data. `starved` is set when the
// outcome depended on bytes that were not loaded.
int parseJpeg(const unsigned char* data, std::uint32_t loaded, std::uint32_t length, EXIFInfo& record,
              bool& starved) {
  starved = false;
  // With nothing loaded yet the pointer is never used, and may be null.
  if ((data == nullptr && loaded > 0) || length < 4) return EXIF_ERR_NOT_FOUND;
  ByteReader jpeg(data, length, loaded);
  std::uint8_t soi0 = jpeg.u8(0);
  std::uint8_t soi1 = jpeg.u8(1);
  if (jpeg.starved()) {
    starved = true;
    return EXIF_ERR_NOT_FOUND;
  }
  if (soi0 != 0xFF || soi1 != 0xD8) return EXIF_ERR_NOT_JPEG;
  record.clear();

  std::uint64_t marker = jpeg.findPair(0xFF, 0xE1);
  int status = EXIF_ERR_NOT_FOUND;
  if (jpeg.fits(marker, 4)) {
    std::uint64_t segmentLength = jpeg.u16(marker + 2);  // big-endian, counts its own two bytes
    if (!jpeg.fits(marker + 2, segmentLength) || segmentLength < kMinApp1Length) {
      status = EXIF_ERR_CORRUPT;
    } else {
      ByteReader exif = jpeg.from(static_cast<std::uint32_t>(marker + 4));
      status = parseExifData(exif, record);
      starved = exif.starved();
    }
  }
  starved = starved || jpeg.starved();
  return status;
}

}  // namespace

EXIFInfo::EXIFInfo() { clear(); }

EXIFInfo::~EXIFInfo() = default;

void EXIFInfo::clear() {
  ByteOrder = 0;
  ImageDescription.clear();
  Make.clear();
  Model.clear();
  Orientation = 0;
  BitsPerSample = 0;
  Software.clear();
  DateTime.clear();
  DateTimeOriginal.clear();
  DateTimeDigitized.clear();
  SubSecTimeOriginal.clear();
  Copyright.clear();
  ExposureTime = 0.0;
  FNumber = 0.0;
  ISOSpeedRatings = 0;
  ShutterSpeedValue = 0.0;
  ExposureBiasValue = 0.0;
  SubjectDistance = 0.0;
  FocalLength = 0.0;
  FocalLengthIn35mmFilm = 0;
  Flash = 0;
  MeteringMode = 0;
  PixelXDimension = 0;
  PixelYDimension = 0;
  GPSLatitudeDecimal = 0.0;
  GPSLongitudeDecimal = 0.0;
  GPSAltitudeValue = 0.0;
  GPSAltitudeRef = 0;
  GPSLatitudeDegrees = 0.0;
  GPSLatitudeMinutes = 0.0;
  GPSLatitudeSeconds = 0.0;
  GPSLatitudeRef = 0;
  GPSLongitudeDegrees = 0.0;
  GPSLongitudeMinutes = 0.0;
  GPSLongitudeSeconds = 0.0;
  GPSLongitudeRef = 0;
}

int EXIFInfo::parseFrom(const unsigned char* data, unsigned length) {
  bool starved = false;
  return parseJpeg(data, length, length, *this, starved);
}

int EXIFInfo::parseFrom(const std::string& data) {
  return parseFrom(reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned>(data.size()));
}

int EXIFInfo::parseFromEXIFSegment(const unsigned char* data, unsigned length) {
  if (data == nullptr) return EXIF_ERR_NOT_FOUND;
  ByteReader exif(data, length, length);
  return parseExifData(exif, *this);
}

bool EXIFInfo::parsePrefix(const unsigned char* data, unsigned loaded, unsigned length, int& status) {
  bool starved = false;
  int result = parseJpeg(data, loaded, length, *this, starved);
  if (starved) return false;
  status = result;
  return true;
}
