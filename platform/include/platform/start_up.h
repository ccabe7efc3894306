// The start-up and the sudden end of a process: the arguments and the
// standard streams, made the same on every platform before a program reads
// them (start_up_posix.cpp, start_up_windows.cpp), and an end that writes
// nothing more.
#ifndef PHOTONYM_PLATFORM_START_UP_H
#define PHOTONYM_PLATFORM_START_UP_H

// Gives the process usable standard streams: on POSIX a closed descriptor 0,
// 1 or 2 is held by /dev/null opened so that writing to it fails as writing
// to the closed descriptor would, so that no file opened later takes its
// place; Windows writes its lines as bytes, without a CR before the LF, and
// gives the console it writes to the code page UTF-8 while the process runs
// (and back when it ends, also by end_at_once).
void prepare_standard_streams();

// Makes the arguments what a POSIX shell hands a program: UTF-8 text, with
// wildcards expanded. POSIX leaves them as they are; Windows replaces them
// with its UTF-16 command line, converted, and expands there each '*' and
// '?' in the last component of an argument into the names it matches.
void prepare_arguments(int& argc, char**& argv);

// The errno of a write to standard output that failed with `error`, as a
// POSIX system gives it: Windows' C runtime tells a pipe whose reader has
// gone as EINVAL, where POSIX says EPIPE.
int output_error(int error);

// Ends the process at once with `status`. No handler of exit runs: exit
// would try once more to write what standard output holds, and would take
// the statics apart beside threads that still read ahead. The console gets
// its code page back all the same, and each function given to
// at_end_at_once runs first, the last given first.
[[noreturn]] void end_at_once(int status);
// Up to four functions, given before any thread starts.
void at_end_at_once(void (*last_words)());

#endif
