// The shell beneath every program of the project: it prepares the
// arguments and the streams, reads the options, shows the help and the
// version, makes the source of the run's photos, and ends every run alike:
// a run during which a file system went away fails, standard output is
// written to its end, and a write that fails or memory that runs out ends
// the run with status 1. A program is its help text and its job, the loop
// over what its arguments name:
//
//   int main(int argc, char** argv) {
//     return run_program(kProgram, argc, argv, [](Run& run) {
//       for (Photo& photo : run.photos(...)) ...;
//       return 0;
//     });
//   }
//
// and one line in cmake/programs.cmake.
#ifndef PHOTONYM_SHELL_PROGRAM_H
#define PHOTONYM_SHELL_PROGRAM_H

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "readahead/photo_source.h"

struct Program {
  // Its name, as the last line of its help gives it: "This is NAME version: ...".
  std::string_view name;
  // Its help text, each line ended by a newline; the version line follows.
  std::string_view help;
  // What the arguments after the options name. Photos: a run without any
  // shows the help. Records: a run without any reads one from standard
  // input, unless that is a terminal, where nobody is about to type one;
  // then it shows the help.
  enum class Takes { kPhotos, kRecords };
  Takes takes;
};

// One run of a program, as its options asked for it.
class Run {
 public:
  Run(std::span<char*> names, bool print_only, int fixed_window)
      : names_(names), print_only_(print_only), fixed_window_(fixed_window) {}

  // The arguments after the options, in order.
  std::span<char*> names() const { return names_; }
  // -p: nothing is to be changed.
  bool print_only() const { return print_only_; }

  // The photos of the run, handed over in the order of `arguments`, opened
  // to be renamed unless print_only. A run has one source: it is made by the
  // first call, and a later one is refused (std::logic_error).
  PhotoSource& photos(std::vector<Argument> arguments);

  // The error by which a file system of the photos was seen to go away, or 0.
  int file_system_went_away() const {
    int photos = photos_ ? photos_->file_system_went_away() : 0;
    return photos != 0 ? photos : gone_;
  }
  // A file system seen to go away (a nonzero `error`) in what the job did
  // beside the photos of its source, as in the rename of a photo's
  // companion; the first is kept.
  void note_file_system_went_away(int error) {
    if (gone_ == 0) gone_ = error;
  }

 private:
  std::span<char*> names_;
  bool print_only_;
  int fixed_window_;
  std::optional<PhotoSource> photos_;
  int gone_ = 0;
};

// A program's job: its loop over the run; what it returns is the run's
// status, unless the shell ends the run otherwise.
using Job = int (*)(Run& run);

// Runs `program`, as main(argc, argv) of it: -h shows its help, any option
// but -h and -p ends the run with status 1 and a line on standard error,
// and a run that its arguments give calls `job`. After the job, a run
// during which a file system went away says so on standard error (after
// every line of standard output) and ends with status 1. `fixed_window` > 0
// reads that many photos ahead from the first one (a build for tests).
int run_program_reading_ahead(const Program& program, int argc, char** argv, Job job, int fixed_window);

// A build of a program for tests (cmake/programs.cmake) is compiled with the
// number of photos it reads ahead wherever the files lie; this, compiled
// into each program's main, hands its build's number to the shell.
#ifdef PHOTONYM_READ_AHEAD_WINDOW
static inline int run_program(const Program& program, int argc, char** argv, Job job) {
  return run_program_reading_ahead(program, argc, argv, job, PHOTONYM_READ_AHEAD_WINDOW);
}
#else
static inline int run_program(const Program& program, int argc, char** argv, Job job) {
  return run_program_reading_ahead(program, argc, argv, job, 0);
}
#endif

#endif
