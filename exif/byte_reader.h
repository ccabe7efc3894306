// The one piece of the reader that indexes the caller's bytes.
#ifndef PHOTONYM_EXIF_BYTE_READER_H
#define PHOTONYM_EXIF_BYTE_READER_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace photonym {

// The bytes of one parse, of which only the first `loaded` need be in memory.
// A read that needs a byte at or past them is recorded here, once for the
// whole parse, as a streaming decoder reports that it needs more input: the
// walks never test for it, and the parse is simply run again with more bytes.
struct LoadedBytes {
  const unsigned char* data;  // may be null while `loaded` is 0
  std::uint64_t loaded;
  bool wantedMore = false;
};

// A bounds-checked view of `length` bytes from `base` on, in one byte order.
// Every bound test of the format is made against `length`, never against
// what is loaded. A read that passes it but reaches past the loaded bytes
// returns 0 (or an empty text) and records that more were wanted. A read
// past `length` reads nothing and returns 0 as well.
class ByteReader {
 public:
  ByteReader(LoadedBytes& bytes, std::uint32_t length, std::uint64_t base = 0)
      : bytes_(&bytes), base_(base), length_(length), inMemory_(bytes.loaded > base ? bytes.loaded - base : 0) {}

  std::uint32_t length() const { return length_; }
  void setLittleEndian(bool little) { little_ = little; }

  // True when the n bytes at `at` lie inside the data; cannot overflow.
  bool fits(std::uint64_t at, std::uint64_t n) const { return at <= length_ && n <= length_ - at; }

  // The view of the data from `at` (at most length()) on, in this byte order.
  ByteReader from(std::uint32_t at) const {
    std::uint32_t skip = std::min(at, length_);
    ByteReader view(*bytes_, length_ - skip, base_ + skip);
    view.little_ = little_;
    return view;
  }

  std::uint8_t u8(std::uint64_t at) const { return present(at, 1) ? *byteAt(at) : 0; }

  std::uint16_t u16(std::uint64_t at) const {
    if (!present(at, 2)) return 0;
    const unsigned char* p = byteAt(at);
    return little_ ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  }

  std::uint32_t u32(std::uint64_t at) const {
    if (!present(at, 4)) return 0;
    const unsigned char* p = byteAt(at);
    std::uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
    return little_ ? (b3 << 24 | b2 << 16 | b1 << 8 | b0) : (b0 << 24 | b1 << 16 | b2 << 8 | b3);
  }

  std::string text(std::uint64_t at, std::uint64_t n) const {
    if (!present(at, n)) return {};
    return std::string(reinterpret_cast<const char*>(byteAt(at)), static_cast<std::size_t>(n));
  }

  bool equals(std::uint64_t at, const char* bytes, std::size_t n) const {
    return present(at, n) && std::memcmp(byteAt(at), bytes, n) == 0;
  }

  // The first position i with byte a at i and byte b at i + 1, or length - 1
  // when there is none. A plain byte search, blind to segment structure.
  std::uint64_t findPair(unsigned char a, unsigned char b) const {
    std::uint64_t none = length_ ? length_ - 1u : 0u;
    if (length_ < 2) return none;
    std::uint64_t candidates = length_ - 1u;  // positions 0 .. length - 2
    std::uint64_t searchable = inMemory_ ? std::min(candidates, inMemory_ - 1u) : 0u;
    const unsigned char* start = searchable ? byteAt(0) : nullptr;
    for (std::uint64_t i = 0; i < searchable; ++i) {
      const void* hit = std::memchr(start + i, a, static_cast<std::size_t>(searchable - i));
      if (!hit) break;
      i = static_cast<std::uint64_t>(static_cast<const unsigned char*>(hit) - start);
      if (start[i + 1] == b) return i;
    }
    if (searchable < candidates) bytes_->wantedMore = true;
    return none;
  }

 private:
  bool present(std::uint64_t at, std::uint64_t n) const {
    if (!fits(at, n)) return false;
    if (at + n <= inMemory_) return true;  // cannot wrap: fits() bounds both by length
    bytes_->wantedMore = true;
    return false;
  }

  const unsigned char* byteAt(std::uint64_t at) const { return bytes_->data + base_ + at; }

  LoadedBytes* bytes_;
  std::uint64_t base_;
  std::uint32_t length_;
  std::uint64_t inMemory_;  // how many bytes from base_ on are loaded
  bool little_ = false;
};

}  // namespace photonym

#endif
