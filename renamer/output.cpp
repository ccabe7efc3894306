#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command_line.h"

#ifdef PHOTONYM_COVERAGE_BUILD
extern "C" int __llvm_profile_write_file(void);
#endif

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
#ifdef PHOTONYM_COVERAGE_BUILD
  // _Exit skips the handler that writes a coverage build's profile.
  (void)__llvm_profile_write_file();
#endif
  // _Exit, not exit: exit would try once more to write what is buffered.
  std::_Exit(1);
}
