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
