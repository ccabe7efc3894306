#include "record/names.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "quoting.h"
#include "record/words.h"

namespace {

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A byte that stands for itself in every name: most bytes of most names.
bool is_printable_ascii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

unsigned char byte_at(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

// The length of the well-formed UTF-8 sequence that begins at `at`, by the
// Unicode standard's table of well-formed byte sequences (no overlong forms,
// no surrogates, nothing past U+10FFFF); 0 where none begins there.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t k) { return at + k < text.size() ? byte_at(text, at + k) : 0u; };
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

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t code_point(std::string_view text, std::size_t at, std::size_t length) {
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t point = byte_at(text, at) & kLeadBits[length];
  for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (byte_at(text, at + k) & 0x3F);
  return point;
}

// The code points that a terminal or a Unicode-aware reader does not show as
// a character of the name: the C1 controls (U+0080 to U+009F), which an 8-bit
// terminal takes for controls; the line and paragraph separators, which a
// reader such as Python's splitlines() takes for line ends; the controls of
// the bidirectional algorithm, which show a name in another order; and the
// invisible ones, by which two names look the same.
bool is_hidden(char32_t point) {
  return (point >= 0x80 && point <= 0x9F) || point == 0x2028 || point == 0x2029 || point == 0x061C || point == 0x200E ||
         point == 0x200F || (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) ||
         (point >= 0x200B && point <= 0x200D) || point == 0x2060 || point == 0xFEFF;
}

// How many bytes of `text` at `at` may stand raw, in quotes or out of them:
// a well-formed sequence of a character that shows; 0 where none does.
std::size_t shown_raw(std::string_view text, std::size_t at) {
  std::size_t length = sequence_length(text, at);
  if (length == 0 || is_control(byte_at(text, at))) return 0;
  if (length > 1 && is_hidden(code_point(text, at, length))) return 0;
  return length;
}

bool holds_a_separator(std::string_view text) {
  for (std::string_view separator : kSeparators)
    if (text.find(separator) != std::string_view::npos) return true;
  return false;
}

// Always three digits, so that a digit that follows in the name is never
// read as part of the escape.
void append_octal(std::string& out, unsigned char byte) {
  out += kEscape;
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// Appends the escaped form of what begins at `at`; returns how many bytes
// of the name it took.
std::size_t append_escaped(std::string& out, std::string_view name, std::size_t at) {
  if (char letter = letter_for(name[at])) {
    out += kEscape;
    out += letter;
    return 1;
  }
  if (std::size_t raw = shown_raw(name, at)) {
    out.append(name.substr(at, raw));
    return raw;
  }
  // Every byte of a sequence that does not show, or of none at all.
  std::size_t length = std::max<std::size_t>(sequence_length(name, at), 1);
  for (std::size_t k = 0; k < length; ++k) append_octal(out, byte_at(name, at + k));
  return length;
}

int octal_digit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

bool is_blank(char c) { return c == ' '; }

}  // namespace

bool holds_what_is_quoted(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (is_printable_ascii(byte_at(text, at))) {
      ++at;
      continue;
    }
    std::size_t raw = shown_raw(text, at);
    if (raw == 0) return true;
    at += raw;
  }
  return holds_a_separator(text);
}

bool may_stand_raw(std::string_view name) {
  if (!name.empty() && name[0] == kQuote) return false;
  for (std::string_view word : kLineWords)
    if (name.substr(0, word.size()) == word) return false;
  return !holds_what_is_quoted(name);
}

bool needs_quotes(std::string_view name) {
  return !may_stand_raw(name) || (!name.empty() && (is_blank(name.front()) || is_blank(name.back())));
}

namespace {

void append_quoted(std::string& out, std::string_view name) {
  out += kQuote;
  for (std::size_t at = 0; at < name.size();) at += append_escaped(out, name, at);
  out += kQuote;
}

}  // namespace

Shown::Shown(std::string_view name) : shown_(name) {
  if (!needs_quotes(name)) return;
  append_quoted(quoted_, name);
  shown_ = quoted_;
}

bool is_shown_quoted(std::string_view name, std::string_view quoted) {
  if (!needs_quotes(name)) return false;
  std::string written;
  written.reserve(quoted.size());
  append_quoted(written, name);
  return written == quoted;
}

bool decode_quoted(char* text, std::size_t size, std::size_t& at, std::size_t& length) {
  std::string_view view(text, size);
  if (at >= size || text[at] != kQuote) return false;
  char* out = text + at;  // the name is written over its quoted form, from its opening quote on
  for (std::size_t k = at + 1; k < size;) {
    char c = text[k];
    if (c == kQuote) {
      length = static_cast<std::size_t>(out - (text + at));
      at = k + 1;
      return true;
    }
    if (c != kEscape) {
      // What stands raw in quotes is what Shown writes raw there.
      std::size_t raw = shown_raw(view, k);
      if (raw == 0) return false;
      std::memmove(out, text + k, raw);
      out += raw;
      k += raw;
      continue;
    }
    if (++k >= size) return false;
    if (char byte = byte_for(text[k])) {
      *out++ = byte;
      ++k;
      continue;
    }
    int value = 0;
    for (int digit = 0; digit < 3; ++digit, ++k) {
      int d = k < size ? octal_digit(text[k]) : -1;
      if (d < 0) return false;
      value = value * 8 + d;
    }
    // No file name holds a NUL: a text that says so is no name.
    if (value == 0 || value > 0xFF) return false;
    *out++ = static_cast<char>(value);
  }
  return false;
}

bool read_quoted(std::string_view text, std::size_t& at, std::string& name) {
  if (at > text.size()) return false;
  std::string copy(text.substr(at));
  std::size_t end = 0, length = 0;
  if (!decode_quoted(copy.data(), copy.size(), end, length)) return false;
  name.assign(copy, 0, length);
  at += end;
  return true;
}
