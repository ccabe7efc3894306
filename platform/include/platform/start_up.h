// The start-up of a process: the arguments and the standard streams, made
// the same on every platform before main reads them (start_up_posix.cpp,
// start_up_windows.cpp), and the options that both programs take.
#ifndef PHOTONYM_PLATFORM_START_UP_H
#define PHOTONYM_PLATFORM_START_UP_H

#include <span>

// Gives the process usable standard streams: on POSIX a closed descriptor 0,
// 1 or 2 is held by /dev/null opened so that writing to it fails as writing
// to the closed descriptor would, so that no file opened later takes its
// place; Windows writes its lines as bytes, without a CR before the LF, and
// gives the console it writes to the code page UTF-8 while the tool runs.
void prepare_standard_streams();

// Makes the arguments what a POSIX shell hands a program: UTF-8 text, with
// wildcards expanded. POSIX leaves them as they are; Windows replaces them
// with its UTF-16 command line, converted, and expands there each '*' and
// '?' in the last component of an argument into the names it matches.
void prepare_arguments(int& argc, char**& argv);

// Gives the console back the code page it had before
// prepare_standard_streams; an ordinary exit does so by itself, a process
// that ends with _Exit must call this first. Nothing to do on POSIX.
void restore_console();

// The errno of a write to standard output that failed with `error`, as a
// POSIX system gives it: Windows' C runtime tells a pipe whose reader has
// gone as EINVAL, where POSIX says EPIPE.
int output_error(int error);

struct Options {
  bool print_only = false;  // -p
  std::span<char*> names;   // the arguments after the options, in order
};

// Reads the options by the POSIX rules of getopt, which stop at the first
// argument that is not an option and never reorder the arguments: -h calls
// `help` (which prints the help text and exits), -p sets print_only, and
// any other option ends the run with status 1 and a line on standard error.
Options read_options(int argc, char** argv, void (*help)());

#endif
