#include "shell/program.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

#include "options.h"
#include "platform/input_file.h"
#include "platform/start_up.h"
#include "record/words.h"
#include "record/writer.h"

#ifdef PHOTONYM_COVERAGE_BUILD
extern "C" int __llvm_profile_write_file(void);
#endif

namespace {

constexpr std::string_view kVersion = PHOTONYM_VERSION;
constexpr std::string_view kNoSuchOption = "ERROR: No such option. -h for help.\n";

#ifdef PHOTONYM_COVERAGE_BUILD
// A run that ends at once skips the handler of exit that writes a coverage
// build's profile.
void write_the_profile() { (void)__llvm_profile_write_file(); }
#endif

[[noreturn]] void show_help(const Program& program) {
  write_line({program.help, "\nThis is ", program.name, " version: ", kVersion});
  finish_output();
  std::exit(0);
}

[[noreturn]] void no_such_option() {
  std::fwrite(kNoSuchOption.data(), 1, kNoSuchOption.size(), stderr);
  std::exit(1);
}

// Hands over the lines written so far and says on standard error that memory
// ran out: the run ends with status 1.
[[noreturn]] void memory_ran_out() {
  hand_over_output();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(kOutOfMemory.size()), kOutOfMemory.data());
  std::exit(1);
}

bool nothing_to_run(const Program& program, const Options& options) {
  if (!options.names.empty()) return false;
  return program.takes == Program::Takes::kPhotos || standard_input_is_a_terminal();
}

}  // namespace

PhotoSource& Run::photos(std::vector<Argument> arguments) {
  if (photos_) throw std::logic_error("a run has one source of photos");
  return photos_.emplace(std::move(arguments), !print_only_, fixed_window_);
}

int run_program_reading_ahead(const Program& program, int argc, char** argv, Job job, int fixed_window) try {
  prepare_standard_streams();
  prepare_arguments(argc, argv);
#ifdef PHOTONYM_COVERAGE_BUILD
  at_end_at_once(write_the_profile);
#endif
  if (program.takes == Program::Takes::kPhotos && argc <= 1) show_help(program);
  Options options = read_options(argc, argv);
  if (options.asked == Options::Asked::kNoSuchOption) no_such_option();
  if (options.asked == Options::Asked::kHelp || nothing_to_run(program, options)) show_help(program);

  Run run(options.names, options.print_only, fixed_window);
  int status = job(run);
  // A run during which a file system went away failed, whatever the lines
  // of its files say: the photos after that were refused or not opened.
  if (int gone = run.file_system_went_away(); gone != 0) {
    report_file_system_gone(gone);
    status = 1;
  }
  release_read_buffer();
  finish_output();
  return status;
} catch (const std::bad_alloc&) {
  memory_ran_out();
}
