#include "record/writer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/start_up.h"
#include "record/names.h"
#include "record/words.h"

#ifdef PHOTONYM_COVERAGE_BUILD
extern "C" int __llvm_profile_write_file(void);
#endif

namespace {

int length(std::string_view text) { return static_cast<int>(text.size()); }

void write_names(const char* old_name, std::string_view separator, const char* new_name) {
  print_line("%s%.*s%s\n", Shown(old_name).c_str(), length(separator), separator.data(), Shown(new_name).c_str());
}

// `what` and the system's text for `error`, as perror writes them.
void report(std::string_view what, int error) {
  hand_over_output();
  std::fprintf(stderr, "%.*s%s\n", length(what), what.data(), std::strerror(error));
}

}  // namespace

void write_renamed(const char* old_name, const char* new_name) {
  write_names(old_name, kRenamedSeparator, new_name);
  hand_over_output();
}

void write_print_only(const char* old_name, const char* new_name) {
  write_names(old_name, kPrintOnlySeparator, new_name);
}

void write_taken(const char* new_name) {
  print_line("%.*s%s%.*s\n", length(kTakenBefore), kTakenBefore.data(), Shown(new_name).c_str(), length(kTakenAfter),
             kTakenAfter.data());
  hand_over_output();
}

void write_path_too_long(const char* name) {
  print_line("%.*s%.*s%s\n", length(kPathTooLong), kPathTooLong.data(), length(kDetailSeparator),
             kDetailSeparator.data(), Shown(name).c_str());
}

void report_rename_error(int error) { report(kRenameErrorWord, error); }

void report_took_effect(int error) { report(kWarningTookEffect, error); }

void report_unknown_outcome(int error) { report(kWarningNotKnown, error); }

void report_file_system_gone(int error) { report(kFileSystemGone, error); }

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

void finish_output() {
  hand_over_output();
  // Some file systems report a failed write only when the file is closed.
  if (std::fclose(stdout) != 0) output_failed(errno);
}

void memory_ran_out() {
  hand_over_output();
  std::fprintf(stderr, "%.*s\n", length(kOutOfMemory), kOutOfMemory.data());
  restore_console();
  std::exit(1);
}

void output_failed(int error) {
  std::fprintf(stderr, "%.*s%s\n", length(kCannotWrite), kCannotWrite.data(),
               std::strerror(output_error(error != 0 ? error : EIO)));
  restore_console();
#ifdef PHOTONYM_COVERAGE_BUILD
  // _Exit skips the handler that writes a coverage build's profile.
  (void)__llvm_profile_write_file();
#endif
  // _Exit, not exit: exit would try once more to write what is buffered.
  std::_Exit(1);
}
