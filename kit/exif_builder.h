// Builds Exif data and JPEG files byte by byte, in either byte order, for the
// tests (and for the fuzzers and the example generator).
#ifndef PHOTONYM_KIT_EXIF_BUILDER_H
#define PHOTONYM_KIT_EXIF_BUILDER_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace exiftest {

using Bytes = std::string;

enum Type : std::uint16_t {
  BYTE = 1,
  ASCII = 2,
  SHORT = 3,
  LONG = 4,
  RATIONAL = 5,
  SBYTE = 6,
  UNDEFINED = 7,
  SSHORT = 8,
  SLONG = 9,
  SRATIONAL = 10,
};

// Writes numbers in one byte order.
struct Endian {
  bool little;

  void put16(Bytes& out, std::uint16_t v) const {
    unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    if (little) std::swap(b[0], b[1]);
    out.append(reinterpret_cast<char*>(b), 2);
  }
  void put32(Bytes& out, std::uint32_t v) const {
    unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    if (little) {
      std::swap(b[0], b[3]);
      std::swap(b[1], b[2]);
    }
    out.append(reinterpret_cast<char*>(b), 4);
  }
  void set32(Bytes& out, std::size_t at, std::uint32_t v) const {
    Bytes word;
    put32(word, v);
    out.replace(at, 4, word);
  }
};

// One directory entry. Values of up to four bytes stay in the value field;
// longer ones are laid out after the directory and the field gets their
// offset. An entry with `field` set has exactly those four value-field bytes.
struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  Bytes value;  // the value bytes, already in the data's byte order
  std::optional<Bytes> field;
};

class Ifd {
 public:
  explicit Ifd(bool little) : e_{little} {}

  Ifd& ascii(std::uint16_t tag, const std::string& text, bool nul = true) {
    Bytes v = text;
    if (nul) v.push_back('\0');
    return add({tag, ASCII, static_cast<std::uint32_t>(v.size()), v, {}});
  }
  Ifd& byte(std::uint16_t tag, std::uint8_t b) { return add({tag, BYTE, 1, Bytes(1, static_cast<char>(b)), {}}); }
  Ifd& shortValue(std::uint16_t tag, std::uint16_t v, std::uint16_t type = SHORT) {
    Bytes b;
    e_.put16(b, v);
    return add({tag, type, 1, b, {}});
  }
  Ifd& longValue(std::uint16_t tag, std::uint32_t v, std::uint16_t type = LONG) {
    Bytes b;
    e_.put32(b, v);
    return add({tag, type, 1, b, {}});
  }
  Ifd& rationals(std::uint16_t tag, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& values,
                 std::uint16_t type = RATIONAL) {
    Bytes b;
    for (auto [num, den] : values) {
      e_.put32(b, num);
      e_.put32(b, den);
    }
    return add({tag, type, static_cast<std::uint32_t>(values.size()), b, {}});
  }
  Ifd& rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den, std::uint16_t type = RATIONAL) {
    return rationals(tag, {{num, den}}, type);
  }
  // An entry whose four value-field bytes are given as they lie in the file.
  Ifd& fieldBytes(std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes four) {
    four.resize(4, '\0');
    return add({tag, type, count, {}, four});
  }
  // An entry whose value field is the number `field` in the data's byte order.
  Ifd& raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field) {
    Bytes four;
    e_.put32(four, field);
    return add({tag, type, count, {}, four});
  }
  Ifd& add(const Entry& e) {
    entries_.push_back(e);
    return *this;
  }

  std::size_t size() const {
    std::size_t n = 2 + 12 * entries_.size() + 4;
    for (const Entry& e : entries_)
      if (!e.field && e.value.size() > 4) n += e.value.size();
    return n;
  }

  // Writes the directory at TIFF offset `at`, which is where `out` ends.
  void write(Bytes& out, std::uint32_t at) const {
    std::uint32_t spill = at + 2 + 12 * static_cast<std::uint32_t>(entries_.size()) + 4;
    Bytes spilled;
    e_.put16(out, static_cast<std::uint16_t>(entries_.size()));
    for (const Entry& e : entries_) {
      e_.put16(out, e.tag);
      e_.put16(out, e.type);
      e_.put32(out, e.count);
      if (e.field) {
        out += *e.field;
      } else if (e.value.size() <= 4) {
        Bytes field = e.value;
        field.resize(4, '\0');
        out += field;
      } else {
        e_.put32(out, spill + static_cast<std::uint32_t>(spilled.size()));
        spilled += e.value;
      }
    }
    e_.put32(out, 0);  // no next directory
    out += spilled;
  }

 private:
  Endian e_;
  std::vector<Entry> entries_;
};

// Exif data: the signature, a TIFF header, IFD0 and optional Exif and GPS
// directories, laid out in that order; IFD0 gets the pointers to the others
// as its last entries.
struct Exif {
  bool little;
  Ifd ifd0, exif, gps;
  bool withExifIfd = false;
  bool withGpsIfd = false;

  explicit Exif(bool little_endian) : little(little_endian), ifd0(little), exif(little), gps(little) {}

  Ifd& exifIfd() {
    withExifIfd = true;
    return exif;
  }
  Ifd& gpsIfd() {
    withGpsIfd = true;
    return gps;
  }

  // The bytes from "Exif\0\0" on.
  Bytes data() const {
    constexpr std::uint32_t ifd0At = 8;
    std::uint32_t pointers = (withExifIfd ? 12u : 0u) + (withGpsIfd ? 12u : 0u);
    std::uint32_t exifAt = ifd0At + static_cast<std::uint32_t>(ifd0.size()) + pointers;
    std::uint32_t gpsAt = exifAt + (withExifIfd ? static_cast<std::uint32_t>(exif.size()) : 0u);
    Ifd first = ifd0;
    if (withExifIfd) first.raw(0x8769, LONG, 1, exifAt);
    if (withGpsIfd) first.raw(0x8825, LONG, 1, gpsAt);

    Endian e{little};
    Bytes out("Exif\0\0", 6);
    out += little ? "II" : "MM";
    e.put16(out, 42);
    e.put32(out, ifd0At);
    first.write(out, ifd0At);
    if (withExifIfd) exif.write(out, exifAt);
    if (withGpsIfd) gps.write(out, gpsAt);
    return out;
  }
};

// A camera's Exif data of the usual shape: IFD0 with the names and the date of
// change, an Exif sub-IFD with exposure values, dates and a maker note, and
// optionally a GPS IFD with a position south and west, below sea level. Every
// field of the record gets a value of its own, none of them zero.
inline Exif sampleCamera(bool little, bool gps) {
  Exif exif(little);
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
      .shortValue(0xA405, 216)
      .add({0x927C, UNDEFINED, 2000, Bytes(2000, 'm'), {}});  // a maker note, which is never read
  if (gps) {
    exif.gpsIfd()
        .fieldBytes(1, ASCII, 2, "S")
        .rationals(2, {{10, 1}, {1, 1}, {12, 1}})
        .fieldBytes(3, ASCII, 2, "W")
        .rationals(4, {{100, 1}, {30, 1}, {0, 0}})
        .fieldBytes(5, BYTE, 1, Bytes(1, '\1'))
        .rational(6, 987, 10);
  }
  return exif;
}

// A JPEG file: SOI, optional segments before APP1, the APP1 segment around
// `exifData`, and a minimal tail.
inline Bytes app1(const Bytes& payload) {
  Bytes out("\xFF\xE1", 2);
  std::size_t length = payload.size() + 2;
  out.push_back(static_cast<char>(length >> 8 & 0xFF));
  out.push_back(static_cast<char>(length & 0xFF));
  return out + payload;
}

inline Bytes jpeg(const Bytes& exifData, const Bytes& before = {}) {
  return Bytes("\xFF\xD8", 2) + before + app1(exifData) + Bytes("\xFF\xD9", 2);
}

// A comment segment of n payload bytes that holds no FF byte.
inline Bytes comment(std::size_t n) {
  Bytes out("\xFF\xFE", 2);
  std::size_t length = n + 2;
  out.push_back(static_cast<char>(length >> 8 & 0xFF));
  out.push_back(static_cast<char>(length & 0xFF));
  return out + Bytes(n, ' ');
}

// A file name given as UTF-8 text (a plain std::string means the system's
// code page on Windows).
inline std::filesystem::path pathFromUtf8(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The whole content of a file.
inline Bytes readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace exiftest

#endif
