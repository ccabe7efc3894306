#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

bool needs_quotes(const char* name) {
  if (name[0] == '"') return true;
  for (const char* p = name; *p != '\0'; ++p) {
    if (is_control(static_cast<unsigned char>(*p))) return true;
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
  } else if (is_control(byte)) {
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

Shown::Shown(const char* name) : shown_(name) {
  if (!needs_quotes(name)) return;
  quoted_ += '"';
  for (const char* p = name; *p != '\0'; ++p) append_escaped(quoted_, static_cast<unsigned char>(*p));
  quoted_ += '"';
  shown_ = quoted_.c_str();
}

#include "command_line.h"

void print_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = std::vprintf(format, args);
  va_end(args);
  if (written < 0) output_failed(errno);
}

void hand_over_output() {
  // ferror catches a write that failed while an earlier line was buffered.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) output_failed(errno);
}

void report_system_error(const char* what) {
  int error = errno;
  hand_over_output();
  errno = error;
  std::perror(what);
}

void finish_output() {
  hand_over_output();
  // Some file systems report a failed write only when the file is closed.
  if (std::fclose(stdout) != 0) output_failed(errno);
}

void output_failed(int error) {
  std::fprintf(stderr, "ERROR: can not write to standard output: %s\n", std::strerror(error != 0 ? error : EIO));
  restore_console();
  // _Exit, not exit: exit would try once more to write what is buffered.
  std::_Exit(1);
}
