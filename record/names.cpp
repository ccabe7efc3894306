#include "record/names.h"

#include <cstring>
#include <string>

#include "record/words.h"

namespace {

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The length of the well-formed UTF-8 sequence that begins at `at`, by the
// Unicode standard's table of well-formed byte sequences (no overlong forms,
// no surrogates, nothing past U+10FFFF); 0 where none begins there.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u; };
  unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  unsigned low = 0x80, high = 0xBF;  // the range of the byte after the lead
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (!is_continuation(static_cast<unsigned char>(byte(k)))) return 0;
  return length;
}

// U+0080 to U+009F, the C1 controls: C2 80 to C2 9F.
bool is_c1_control(std::string_view text, std::size_t at, std::size_t length) {
  return length == 2 && static_cast<unsigned char>(text[at]) == 0xC2 &&
         static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

bool holds_a_separator(std::string_view text) {
  for (std::string_view separator : kSeparators)
    if (text.find(separator) != std::string_view::npos) return true;
  return false;
}

// The bytes that have a one-letter escape, and their letters, in the same order.
constexpr char kEscapedBytes[] = "\a\b\t\n\v\f\r\"\\";
constexpr char kEscapeLetters[] = "abtnvfr\"\\";
static_assert(sizeof kEscapedBytes == sizeof kEscapeLetters);

// Always three digits, so that a digit that follows in the name is never
// read as part of the escape.
void append_octal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// Appends the escaped form of what begins at `at`; returns how many bytes
// of the name it took.
std::size_t append_escaped(std::string& out, std::string_view name, std::size_t at) {
  auto byte = static_cast<unsigned char>(name[at]);
  const void* letter = byte != 0 ? std::memchr(kEscapedBytes, byte, sizeof kEscapedBytes - 1) : nullptr;
  if (letter != nullptr) {
    out += '\\';
    out += kEscapeLetters[static_cast<const char*>(letter) - kEscapedBytes];
    return 1;
  }
  std::size_t length = sequence_length(name, at);
  if (length == 0 || is_control(byte)) {
    append_octal(out, byte);
    return 1;
  }
  if (is_c1_control(name, at, length)) {
    append_octal(out, byte);
    append_octal(out, static_cast<unsigned char>(name[at + 1]));
    return 2;
  }
  out.append(name.substr(at, length));
  return length;
}

int octal_digit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

}  // namespace

bool holds_what_is_quoted(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = sequence_length(text, at);
    if (length == 0 || is_control(static_cast<unsigned char>(text[at])) || is_c1_control(text, at, length)) return true;
    at += length;
  }
  return holds_a_separator(text);
}

bool needs_quotes(std::string_view name) {
  if (!name.empty() && name[0] == '"') return true;
  for (std::string_view word : kLineWords)
    if (name.substr(0, word.size()) == word) return true;
  return holds_what_is_quoted(name);
}

Shown::Shown(const char* name) : shown_(name) {
  std::string_view text(name);
  if (!needs_quotes(text)) return;
  quoted_ += '"';
  for (std::size_t at = 0; at < text.size();) at += append_escaped(quoted_, text, at);
  quoted_ += '"';
  shown_ = quoted_.c_str();
}

bool read_quoted(std::string_view text, std::size_t& at, std::string& name) {
  if (at >= text.size() || text[at] != '"') return false;
  name.clear();
  for (std::size_t k = at + 1; k < text.size(); ++k) {
    char c = text[k];
    if (c == '"') {
      at = k + 1;
      return true;
    }
    if (c != '\\') {
      name += c;
      continue;
    }
    if (++k >= text.size()) return false;
    const char* letter = std::strchr(kEscapeLetters, text[k]);
    if (text[k] != '\0' && letter != nullptr) {
      name += kEscapedBytes[letter - kEscapeLetters];
      continue;
    }
    int value = 0;
    for (int digit = 0; digit < 3; ++digit, ++k) {
      int d = k < text.size() ? octal_digit(text[k]) : -1;
      if (d < 0) return false;
      value = value * 8 + d;
    }
    --k;
    // No file name holds a NUL: a text that says so is no name.
    if (value == 0 || value > 0xFF) return false;
    name += static_cast<char>(value);
  }
  return false;
}
