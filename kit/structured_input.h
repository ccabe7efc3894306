// Turns fuzz bytes into Exif data of sound overall shape (header, IFD0, Exif
// sub-IFD, GPS IFD, a value pool) whose entry counts, types, counts and
// offsets the fuzzer chooses, with offsets aimed at the end of the data and
// near 2^32 so that every bound test is reached.
#ifndef PHOTONYM_KIT_STRUCTURED_INPUT_H
#define PHOTONYM_KIT_STRUCTURED_INPUT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/exif_builder.h"

namespace exiffuzz {

// Reads choices from the fuzz bytes; once they run out every choice is 0.
class Choices {
 public:
  Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }
  std::size_t below(std::size_t n) { return n ? byte() % n : 0; }
  std::string rest() {
    std::string r(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return r;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct StructuredInput {
  std::string exif;   // from the "Exif\0\0" signature on
  std::string image;  // the same Exif data inside a JPEG
  std::uint64_t seed = 0;
};

struct PlannedEntry {
  std::uint16_t tag, type;
  std::uint32_t count;
  std::uint8_t fieldKind;
  std::uint32_t fieldArg;
};

enum class Dir { Ifd0, Exif, Gps };

inline std::uint16_t chooseTag(Choices& c, Dir dir) {
  static const std::uint16_t ifd0[] = {0x0102, 0x010E, 0x010F, 0x0110, 0x0112, 0x0131,
                                       0x0132, 0x8298, 0x8769, 0x8825, 0x00FF, 0x0100};
  static const std::uint16_t exif[] = {0x829A, 0x829D, 0x8827, 0x9003, 0x9004, 0x9201, 0x9204, 0x9206,
                                       0x9207, 0x9209, 0x920A, 0x9291, 0xA002, 0xA003, 0xA405, 0x8769};
  std::uint8_t pick = c.byte();
  if (pick >= 240) return static_cast<std::uint16_t>(c.byte() << 8 | c.byte());
  switch (dir) {
    case Dir::Ifd0:
      return ifd0[pick % std::size(ifd0)];
    case Dir::Exif:
      return exif[pick % std::size(exif)];
    case Dir::Gps:
      return static_cast<std::uint16_t>(pick % 9);
  }
  return 0;
}

inline std::uint32_t chooseCount(Choices& c) {
  static const std::uint32_t counts[] = {0, 1, 2, 3, 4, 5, 8, 20, 24, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
  std::uint8_t pick = c.byte();
  if (pick >= 200) return c.u32();
  return counts[pick % std::size(counts)];
}

inline PlannedEntry planEntry(Choices& c, Dir dir) {
  PlannedEntry e{};
  e.tag = chooseTag(c, dir);
  std::uint8_t t = c.byte();
  e.type = t < 128 ? static_cast<std::uint16_t>(1 + t % 5) : static_cast<std::uint16_t>(t % 14);
  e.count = chooseCount(c);
  e.fieldKind = c.byte();
  e.fieldArg = c.u32();
  return e;
}

// The value field: a raw number, an offset into the pool, an offset a few
// bytes before or past the end of the data, or one near 2^32.
inline std::uint32_t valueField(const PlannedEntry& e, std::uint32_t poolAt, std::uint32_t poolSize,
                                std::uint32_t tiffEnd) {
  switch (e.fieldKind % 6) {
    case 0:
      return e.fieldArg;
    case 1:
    case 2:
      return poolAt + (poolSize ? e.fieldArg % poolSize : 0);
    case 3:
      return tiffEnd - (e.fieldArg % 32);
    case 4:
      return tiffEnd + (e.fieldArg % 8);
    default:
      return 0xFFFFFFFFu - (e.fieldArg % 32);
  }
}

inline StructuredInput buildStructured(const std::uint8_t* data, std::size_t size) {
  Choices c(data, size);
  StructuredInput out;
  bool little = c.byte() & 1;
  exiftest::Endian endian{little};

  std::vector<PlannedEntry> dirs[3];
  for (Dir d : {Dir::Ifd0, Dir::Exif, Dir::Gps}) {
    std::size_t n = c.below(10);
    for (std::size_t k = 0; k < n; ++k) dirs[static_cast<int>(d)].push_back(planEntry(c, d));
  }
  std::uint8_t damage = c.byte();  // how the directories' own fields are spoiled, if at all
  std::uint32_t damageArg = c.u32();
  out.seed = c.u32();
  std::uint8_t cut = c.byte();
  std::string pool = c.rest();

  auto dirSize = [](const std::vector<PlannedEntry>& d) { return static_cast<std::uint32_t>(2 + 12 * d.size() + 4); };
  std::uint32_t ifd0At = 8;
  std::uint32_t exifAt = ifd0At + dirSize(dirs[0]) + 24;  // room for the two pointers
  std::uint32_t gpsAt = exifAt + dirSize(dirs[1]);
  std::uint32_t poolAt = gpsAt + dirSize(dirs[2]);
  std::uint32_t tiffEnd = poolAt + static_cast<std::uint32_t>(pool.size());

  // IFD0 gets the two pointers first, so that fuzzed entries after them may
  // replace them.
  dirs[0].insert(dirs[0].begin(),
                 {PlannedEntry{0x8769, exiftest::LONG, 1, 0, 0}, PlannedEntry{0x8825, exiftest::LONG, 1, 0, 0}});

  std::string tiff = little ? "II" : "MM";
  endian.put16(tiff, (damage % 16) == 1 ? static_cast<std::uint16_t>(damageArg) : 42);
  endian.put32(tiff, (damage % 16) == 2 ? damageArg : ifd0At);
  const std::uint32_t starts[3] = {ifd0At, exifAt, gpsAt};
  for (int d = 0; d < 3; ++d) {
    const std::vector<PlannedEntry>& entries = dirs[d];
    std::uint16_t n = static_cast<std::uint16_t>(entries.size());
    if ((damage % 16) == 3 + d) n = static_cast<std::uint16_t>(damageArg);
    endian.put16(tiff, n);
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const PlannedEntry& e = entries[k];
      endian.put16(tiff, e.tag);
      endian.put16(tiff, e.type);
      endian.put32(tiff, e.count);
      std::uint32_t field = valueField(e, poolAt, static_cast<std::uint32_t>(pool.size()), tiffEnd);
      if (d == 0 && k < 2) field = (damage % 16) == 6 + k ? damageArg : starts[1 + k];
      endian.put32(tiff, field);
    }
    endian.put32(tiff, 0);
  }
  tiff += pool;

  out.exif = std::string("Exif\0\0", 6) + tiff;
  if (cut % 4 == 0) out.exif.resize(out.exif.size() - std::min<std::size_t>(out.exif.size(), cut / 4));
  std::string segment = out.exif.size() <= 65533 ? exiftest::app1(out.exif) : out.exif;
  std::string before = (cut & 0x10) ? exiftest::comment(cut) : std::string();
  out.image = std::string("\xFF\xD8", 2) + before + segment;
  return out;
}

}  // namespace exiffuzz

#endif
