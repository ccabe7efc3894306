// How the record writes a name, and the one rule for the bytes that may stand
// neither raw in a line of the record nor in a new name.
#ifndef PHOTONYM_SHOWN_H
#define PHOTONYM_SHOWN_H

#include <string>

// A control byte (below 0x20) or DEL: printed raw, a newline would make a
// line of its own that claims a rename that never happened, and an escape
// sequence would drive the terminal of whoever reads the record; in a new
// name, the same bytes would come back whenever the name is shown, and a NUL
// would cut it short.
bool is_unsafe_byte(unsigned char byte);

// A name as the record shows it. A file name may hold any byte but NUL, so a
// name that holds an unsafe byte, or that begins with a double quote (so that
// a raw name never looks like a quoted one), is shown in double quotes, with
// the escapes of a C string literal: \a \b \t \n \v \f \r for those bytes, \"
// and \\ for the quote and the backslash, and \ooo, always three octal
// digits, for the other unsafe bytes. Every other byte, printable ASCII and
// every byte from 0x80 up (so that UTF-8 names stay readable), stands for
// itself. Every other name is shown byte for byte as it is, without a copy.
//
// Every line that shows a name shows it through here: the old name, the new
// name, and any text taken from the file (the date text of an unsupported
// date). Standard error carries no name today (the rename error, the option
// error, the output failure); a line there that ever shows one must show it
// through here as well. The object must outlive the use of c_str(), as a
// temporary in the print call does:
//   print_line("%s-> %s\n", Shown(path).c_str(), Shown(target).c_str());
class Shown {
 public:
  explicit Shown(const char* name);
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;

  const char* c_str() const { return shown_; }

 private:
  std::string quoted_;  // stays empty, and unallocated, for a name shown as it is
  const char* shown_;
};

#endif
