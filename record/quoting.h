// How the record quotes a name, as the writer writes a quoted name and as
// the reader reads one back and scans for one: its quote, its escape and
// the bytes that have a letter of their own after the escape. Private to
// the record.
#ifndef PHOTONYM_RECORD_QUOTING_H
#define PHOTONYM_RECORD_QUOTING_H

#include <string_view>

// A quoted name stands between two quotes, as a C string literal: in it the
// escape begins a letter of kLetterEscapes or three octal digits.
inline constexpr char kQuote = '"';
inline constexpr char kEscape = '\\';

struct LetterEscape {
  char byte;
  char letter;
};
inline constexpr LetterEscape kLetterEscapes[] = {{'\a', 'a'}, {'\b', 'b'},      {'\t', 't'},
                                                  {'\n', 'n'}, {'\v', 'v'},      {'\f', 'f'},
                                                  {'\r', 'r'}, {kQuote, kQuote}, {kEscape, kEscape}};

// The letter of `byte` after the escape, or 0 where it has none.
constexpr char letter_for(char byte) {
  for (LetterEscape e : kLetterEscapes)
    if (e.byte == byte && byte != '\0') return e.letter;
  return '\0';
}

// The byte that `letter` stands for after the escape, or 0 where it is no
// such letter.
constexpr char byte_for(char letter) {
  for (LetterEscape e : kLetterEscapes)
    if (e.letter == letter && letter != '\0') return e.byte;
  return '\0';
}

// Where the bytes of a line, taken one at a time, stand: inside a quoted
// name (its quotes, and the byte after an escape, among it) or outside.
class QuoteScan {
 public:
  // Takes the next byte of the line: true where it stands outside every
  // quoted name.
  bool take(char c) {
    if (escaped_) {
      escaped_ = false;
      return false;
    }
    if (c == kQuote) {
      quoted_ = !quoted_;
      return false;
    }
    if (c == kEscape) escaped_ = quoted_;
    return !quoted_ && !escaped_;
  }

 private:
  bool quoted_ = false;
  bool escaped_ = false;
};

#endif
