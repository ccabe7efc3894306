// How the record writes a name, and reads it back; and the one rule for the
// bytes that may stand neither raw in a line of the record nor in a new name.
#ifndef PHOTONYM_RECORD_NAMES_H
#define PHOTONYM_RECORD_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>

// Whether `text` holds what the record writes only in quotes: a control byte
// (below 0x20) or DEL, which printed raw would make a line of its own that
// claims a rename that never happened or drive the terminal of whoever reads
// the record; a byte that is not part of well-formed UTF-8; a code point
// that does not show as a character: a C1 control (U+0080 to U+009F), which
// an 8-bit terminal takes for a control, the line and paragraph separators
// U+2028 and U+2029, which a Unicode-aware reader takes for line ends, a
// bidirectional control (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069), which shows a name in another order, or an invisible one (U+200B
// to U+200D, U+2060, U+FEFF), by which two names look the same; or a
// separator (kSeparators). A new name never holds any of these: they would
// come back whenever the name is shown.
bool holds_what_is_quoted(std::string_view text);

// Whether a name may stand raw in a line that a reader reads back: it holds
// nothing that is quoted and begins neither with a double quote (so that a
// raw name never looks like a quoted one) nor with one of the words that
// begin a line (kLineWords).
bool may_stand_raw(std::string_view name);

// Whether the record writes `name` quoted: it may not stand raw, or it begins
// or ends with a blank, which a line would not show.
bool needs_quotes(std::string_view name);

// A name as the record shows it: byte for byte, without a copy, unless it
// needs quotes; then in double quotes, as a C string literal: \a \b \t \n \v
// \f \r for those control bytes, \" and \\ for the quote and the backslash,
// and \ooo, always three octal digits, for every other control byte, DEL,
// every byte that is not part of well-formed UTF-8 and each byte of a code
// point that does not show. Every other byte, well-formed UTF-8 and the
// separators and blanks among it, stands for itself.
//
// Every line that shows a name shows it through here: the old name, the new
// name, and any text taken from the file (the date text of an unsupported
// date). Its text is had from a Shown that is named where it is used, and
// lasts as long as it does (and as the name, where it is the name itself);
// a temporary gives none, since its text would end with it:
//   Shown shown(path);
//   write_line({shown.text()});
class Shown {
 public:
  explicit Shown(std::string_view name);
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;

  std::string_view text() const& { return shown_; }
  std::string_view text() const&& = delete;

 private:
  std::string quoted_;  // stays empty, and unallocated, for a name shown as it is
  std::string_view shown_;
};

// Whether `quoted`, a name in double quotes, is the form that Shown gives
// `name`: a name that needs no quotes is never written in them, and each
// byte of one that does is written the one way Shown writes it (a '/' raw,
// not "\057"; a tab as "\t", not "\011"; UTF-8 that shows, raw).
bool is_shown_quoted(std::string_view name, std::string_view quoted);

// Reads back a quoted name that begins at `at` in `text` (at its opening
// quote): each escape is the one byte it stands for, every other byte is
// itself, up to the first double quote that is not escaped. Returns true with
// the name in `name` and `at` just past the closing quote; false when the
// text there is not a quoted name: one cut short, with an escape of none of
// these forms, a NUL (which no name holds), or a byte raw that Shown would
// have escaped.
bool read_quoted(std::string_view text, std::size_t& at, std::string& name);

// The same, in place: the name is written over its quoted form, from the
// opening quote at `at` on, and is `length` bytes long.
bool decode_quoted(char* text, std::size_t size, std::size_t& at, std::size_t& length);

#endif
