// The one piece of the reader that indexes the caller's bytes.
#ifndef PHOTONYM_BYTE_READER_H
#define PHOTONYM_BYTE_READER_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace photonym {

// A bounds-checked view of `length` bytes in one byte order, of which only the
// first `loaded` need be present in memory. Every bound test of the format is
// made against `length`; a read that passes it but reaches past `loaded`
// returns 0 (or an empty text) and marks the view as starved, so that the
// caller can load the rest and parse again. A read past `length` is a caller
// error: it reads nothing and returns 0 as well.
class ByteReader {
 public:
  ByteReader(const unsigned char* data, std::uint32_t length, std::uint32_t loaded)
      : data_(data), length_(length), loaded_(std::min(loaded, length)) {}

  std::uint32_t length() const { return length_; }
  bool starved() const { return starved_; }
  void setLittleEndian(bool little) { little_ = little; }

  // True when the n bytes at `at` lie inside the data; cannot overflow.
  bool fits(std::uint64_t at, std::uint64_t n) const {
    return at <= length_ && n <= length_ - at;
  }

  // The view of the data from `at` on, in the same byte order.
  ByteReader from(std::uint32_t at) const {
    std::uint32_t skip = std::min(at, length_);
    std::uint32_t present = loaded_ > skip ? loaded_ - skip : 0;
    ByteReader view(data_ + (present ? skip : 0), length_ - skip, present);
    view.little_ = little_;
    return view;
  }

  std::uint8_t u8(std::uint64_t at) {
    return present(at, 1) ? data_[at] : 0;
  }

  std::uint16_t u16(std::uint64_t at) {
    if (!present(at, 2)) return 0;
    const unsigned char* p = data_ + at;
    return little_ ? static_cast<std::uint16_t>(p[0] | p[1] << 8)
                   : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  }

  std::uint32_t u32(std::uint64_t at) {
    if (!present(at, 4)) return 0;
    const unsigned char* p = data_ + at;
    std::uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
    return little_ ? (b3 << 24 | b2 << 16 | b1 << 8 | b0)
                   : (b0 << 24 | b1 << 16 | b2 << 8 | b3);
  }

  std::string text(std::uint64_t at, std::uint64_t n) {
    if (!present(at, n)) return {};
    return std::string(reinterpret_cast<const char*>(data_ + at), static_cast<std::size_t>(n));
  }

  bool equals(std::uint64_t at, const char* bytes, std::size_t n) {
    return present(at, n) && std::memcmp(data_ + at, bytes, n) == 0;
  }

  // The first position i with byte a at i and byte b at i + 1, or length - 1
  // when there is none. A plain byte search, blind to segment structure.
  std::uint64_t findPair(unsigned char a, unsigned char b) {
    if (length_ < 2) return length_ ? length_ - 1u : 0u;
    std::uint64_t candidates = length_ - 1u;  // positions 0 .. length - 2
    std::uint64_t searchable = loaded_ ? std::min<std::uint64_t>(candidates, loaded_ - 1u) : 0u;
    std::uint64_t i = 0;
    while (i < searchable) {
      const void* hit = std::memchr(data_ + i, a, static_cast<std::size_t>(searchable - i));
      if (!hit) break;
      i = static_cast<std::uint64_t>(static_cast<const unsigned char*>(hit) - data_);
      if (data_[i + 1] == b) return i;
      ++i;
    }
    if (searchable < candidates) starved_ = true;
    return length_ - 1u;
  }

 private:
  bool present(std::uint64_t at, std::uint64_t n) {
    if (!fits(at, n)) return false;
    if (at + n <= loaded_) return true;
    starved_ = true;
    return false;
  }

  const unsigned char* data_;
  std::uint32_t length_;
  std::uint32_t loaded_;
  bool little_ = false;
  bool starved_ = false;
};

}  // namespace photonym

#endif
