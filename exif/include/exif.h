// photonym's Exif reader: finds the Exif APP1 segment of a JPEG image held in
// memory and reads IFD0, the Exif sub-IFD and the GPS IFD into a plain record.
//
//   EXIFInfo info;
//   if (info.parseFrom(bytes, size) == EXIF_OK)
//     std::printf("%s taken %s\n", info.Model.c_str(), info.DateTimeOriginal.c_str());
//
// The reader never reads a byte outside the data it is given, keeps no global
// state and throws nothing but std::bad_alloc. Text fields hold every byte the
// file stores, so a NUL that ends an Exif ASCII value is part of the string: a
// standard date such as "2013:05:12 14:22:33" has length 20.
#ifndef PHOTONYM_EXIF_H
#define PHOTONYM_EXIF_H

#include <cstdint>
#include <string>

/// The data was parsed; the fields found are stored.
inline constexpr int EXIF_OK = 0;
/// The data does not begin with the JPEG start-of-image marker FF D8.
inline constexpr int EXIF_ERR_NOT_JPEG = 1982;
/// No Exif data: too few bytes, no APP1 marker, or no "Exif" signature.
inline constexpr int EXIF_ERR_NOT_FOUND = 1983;
/// The TIFF byte-order mark is neither "II" nor "MM".
inline constexpr int EXIF_ERR_BYTE_ORDER = 1984;
/// The Exif data does not agree with its own lengths and offsets.
inline constexpr int EXIF_ERR_CORRUPT = 1985;

/// The Exif record and its reader. Fields are named after the Exif tags they
/// come from; a field whose tag was not found keeps its cleared value.
class EXIFInfo {
 public:
  /// Makes a cleared record.
  EXIFInfo() = default;
  /// Releases the strings.
  ~EXIFInfo() = default;
  /// A record copies and moves as the plain value it is.
  EXIFInfo(const EXIFInfo&) = default;
  EXIFInfo(EXIFInfo&&) noexcept = default;
  EXIFInfo& operator=(const EXIFInfo&) = default;
  EXIFInfo& operator=(EXIFInfo&&) noexcept = default;

  /// Empties every string and sets every number, flag and character to 0.
  void clear();

  /// Parses a JPEG image of `length` bytes at `data`: the first FF E1 byte
  /// pair is taken as the APP1 marker. Clears the record once the data is
  /// known to start with FF D8. Returns one of the five status codes.
  int parseFrom(const unsigned char* data, unsigned length);
  /// The same for the bytes of `data` (the low 32 bits of its size).
  int parseFrom(const std::string& data);
  /// Parses Exif data that starts with the "Exif\0\0" signature, such as an
  /// APP1 payload. Never clears: only the fields it meets are overwritten.
  int parseFromEXIFSegment(const unsigned char* data, unsigned length);

  /// Parses an image of `length` bytes of which only the first `loaded` are
  /// at `data`, exactly as parseFrom(data, length) would parse the whole.
  /// Returns true with `status` set when those bytes decided the outcome.
  /// Returns false when a byte at or past `loaded` was needed: the record is
  /// then unspecified, and the caller parses again with more bytes. `data`
  /// may be null while `loaded` is 0.
  bool parsePrefix(const unsigned char* data, unsigned loaded, unsigned length, int& status);

  /// TIFF byte order: 1 for "II" (little-endian), 0 for "MM" (big-endian).
  std::uint8_t ByteOrder = 0;
  /// IFD0 0x010E: description of the image.
  std::string ImageDescription;
  /// IFD0 0x010F: camera maker.
  std::string Make;
  /// IFD0 0x0110: camera model.
  std::string Model;
  /// IFD0 0x0112: orientation, 1 to 8.
  std::uint16_t Orientation = 0;
  /// IFD0 0x0102: bits per sample (the first two bytes of the value field).
  std::uint16_t BitsPerSample = 0;
  /// IFD0 0x0131: software that wrote the image.
  std::string Software;
  /// IFD0 0x0132: date and time the file was last changed, "YYYY:MM:DD HH:MM:SS".
  std::string DateTime;
  /// Exif 0x9003: date and time the picture was taken.
  std::string DateTimeOriginal;
  /// Exif 0x9004: date and time the picture was stored digitally.
  std::string DateTimeDigitized;
  /// Exif 0x9291: fractions of a second for DateTimeOriginal.
  std::string SubSecTimeOriginal;
  /// IFD0 0x8298: copyright notice.
  std::string Copyright;
  /// Exif 0x829A: exposure time in seconds.
  double ExposureTime = 0.0;
  /// Exif 0x829D: f-number.
  double FNumber = 0.0;
  /// Exif 0x8827: ISO speed.
  std::uint16_t ISOSpeedRatings = 0;
  /// Exif 0x9201: shutter speed (APEX), unsigned RATIONAL entries only.
  double ShutterSpeedValue = 0.0;
  /// Exif 0x9204: exposure bias (APEX), unsigned RATIONAL entries only.
  double ExposureBiasValue = 0.0;
  /// Exif 0x9206: subject distance in metres.
  double SubjectDistance = 0.0;
  /// Exif 0x920A: focal length in millimetres.
  double FocalLength = 0.0;
  /// Exif 0xA405: focal length for a 35 mm film camera.
  std::uint16_t FocalLengthIn35mmFilm = 0;
  /// Exif 0x9209: 1 when any byte of the Flash value field is non-zero, else 0.
  std::uint8_t Flash = 0;
  /// Exif 0x9207: metering mode.
  std::uint16_t MeteringMode = 0;
  /// Exif 0xA002: image width in pixels.
  std::uint32_t PixelXDimension = 0;
  /// Exif 0xA003: image height in pixels.
  std::uint32_t PixelYDimension = 0;
  /// GPS 1 and 2: latitude in decimal degrees, negative for south.
  double GPSLatitudeDecimal = 0.0;
  /// GPS 3 and 4: longitude in decimal degrees, negative for west.
  double GPSLongitudeDecimal = 0.0;
  /// GPS 5 and 6: altitude in metres, negative below sea level.
  double GPSAltitudeValue = 0.0;
  /// GPS 5: altitude reference byte as stored (1: below sea level).
  std::uint8_t GPSAltitudeRef = 0;
  /// GPS 2: degrees of latitude.
  double GPSLatitudeDegrees = 0.0;
  /// GPS 2: minutes of latitude.
  double GPSLatitudeMinutes = 0.0;
  /// GPS 2: seconds of latitude.
  double GPSLatitudeSeconds = 0.0;
  /// GPS 1: latitude reference as stored ('N' or 'S').
  char GPSLatitudeRef = 0;
  /// GPS 4: degrees of longitude.
  double GPSLongitudeDegrees = 0.0;
  /// GPS 4: minutes of longitude.
  double GPSLongitudeMinutes = 0.0;
  /// GPS 4: seconds of longitude.
  double GPSLongitudeSeconds = 0.0;
  /// GPS 3: longitude reference as stored ('E' or 'W').
  char GPSLongitudeRef = 0;
};

#endif
