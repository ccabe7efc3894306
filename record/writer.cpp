#include "record/writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/start_up.h"
#include "record/names.h"
#include "record/words.h"

namespace {

// Writes `bytes` into standard output's buffer; a failed write ends the run.
void write_bytes(std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) output_failed(errno);
}

void write_names(const char* old_name, std::string_view separator, const char* new_name) {
  Shown old_shown(old_name), new_shown(new_name);
  write_line({old_shown.text(), separator, new_shown.text()});
}

// `what` and the system's text for `error`, as perror writes them.
void report(std::string_view what, int error) {
  hand_over_output();
  std::fprintf(stderr, "%.*s%s\n", static_cast<int>(what.size()), what.data(), std::strerror(error));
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
  Shown shown(new_name);
  write_line({kTakenBefore, shown.text(), kTakenAfter});
  hand_over_output();
}

void write_path_too_long(const char* name) {
  Shown shown(name);
  write_line({kPathTooLong, kDetailSeparator, shown.text()});
}

void report_rename_error(int error) { report(kRenameErrorWord, error); }

void report_took_effect(int error) { report(kWarningTookEffect, error); }

void report_unknown_outcome(int error) { report(kWarningNotKnown, error); }

void report_file_system_gone(int error) { report(kFileSystemGone, error); }

void write_line(std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) write_bytes(piece);
  write_bytes("\n");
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

void output_failed(int error) {
  std::fprintf(stderr, "%.*s%s\n", static_cast<int>(kCannotWrite.size()), kCannotWrite.data(),
               std::strerror(output_error(error != 0 ? error : EIO)));
  end_at_once(1);
}
