// Standard output is the record of a run: the only place that tells which old
// name became which new one. Every line goes through these functions, so that
// a line that announces a rename has been handed to the system before the
// rename, and so that a write that fails ends the run instead of passing
// unnoticed.
#ifndef PHOTONYM_OUTPUT_H
#define PHOTONYM_OUTPUT_H

#if defined(__GNUC__)
#define PHOTONYM_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define PHOTONYM_PRINTF(f, a)
#endif

#include <string>

// A name as the record shows it. A file name may hold any byte but NUL, and
// printed raw, a newline in it would make a line of its own that claims a
// rename that never happened, and an escape sequence would drive the terminal
// of whoever reads the record. So a name that holds a control byte (0x01 to
// 0x1F, or 0x7F), or that begins with a double quote (so that a raw name never
// looks like a quoted one), is shown in double quotes, with the escapes of a C
// string literal: \a \b \t \n \v \f \r for those bytes, \" and \\ for the
// quote and the backslash, and \ooo, always three octal digits, for the other
// control bytes and 0x7F. Every other byte, printable ASCII and every byte from
// 0x80 up (so that UTF-8 names stay readable), stands for itself. Every other
// name is shown byte for byte as it is, without a copy.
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

// Writes one line to standard output (buffered); a failed write ends the run.
void print_line(const char* format, ...) PHOTONYM_PRINTF(1, 2);

// Hands every buffered line to the system; a failed write ends the run.
void hand_over_output();

// Writes "what: <the system's text for errno>" to standard error, after
// handing over the lines before it, so that a combined log keeps the order.
void report_system_error(const char* what);

// Hands over and closes standard output at the end of the run; a failure
// ends the run with status 1.
void finish_output();

// Says on standard error that standard output failed with `error`, and ends
// the process with status 1. Nothing more is written to standard output.
[[noreturn]] void output_failed(int error);

#endif
