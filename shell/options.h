// The options that every program takes. Private to the shell.
#ifndef PHOTONYM_SHELL_OPTIONS_H
#define PHOTONYM_SHELL_OPTIONS_H

#include <span>

struct Options {
  enum class Asked { kRun, kHelp, kNoSuchOption };
  Asked asked = Asked::kRun;
  bool print_only = false;  // -p
  std::span<char*> names;   // the arguments after the options, in order
};

// Reads the options by the POSIX rules of getopt, which stop at the first
// argument that is not an option and never reorder the arguments, each as
// it comes: -h asks for the help and -p sets print_only; the reading stops
// at -h and at any other option, which asks for nothing that a run can give.
Options read_options(int argc, char** argv);

#endif
