#include "shown.h"

#include <cstring>
#include <string>

namespace {

bool needs_quotes(const char* name) {
  if (name[0] == '"') return true;
  for (const char* p = name; *p != '\0'; ++p) {
    if (is_unsafe_byte(static_cast<unsigned char>(*p))) return true;
  }
  return false;
}

// The bytes that have a one-letter escape, and their letters, in the same order.
constexpr char kEscapedBytes[] = "\a\b\t\n\v\f\r\"\\";
constexpr char kEscapeLetters[] = "abtnvfr\"\\";
static_assert(sizeof kEscapedBytes == sizeof kEscapeLetters);

void append_escaped(std::string& out, unsigned char byte) {
  const void* escaped = std::memchr(kEscapedBytes, byte, sizeof kEscapedBytes - 1);
  if (escaped != nullptr) {
    out += '\\';
    out += kEscapeLetters[static_cast<const char*>(escaped) - kEscapedBytes];
  } else if (is_unsafe_byte(byte)) {
    // Always three digits, so that a digit that follows in the name is never
    // read as part of the escape.
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
  } else {
    out += static_cast<char>(byte);
  }
}

}  // namespace

bool is_unsafe_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

Shown::Shown(const char* name) : shown_(name) {
  if (!needs_quotes(name)) return;
  quoted_ += '"';
  for (const char* p = name; *p != '\0'; ++p) append_escaped(quoted_, static_cast<unsigned char>(*p));
  quoted_ += '"';
  shown_ = quoted_.c_str();
}
