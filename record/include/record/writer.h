// Standard output is the record of a run: the only place that tells which old
// name became which new one. Every line goes through these functions, so that
// a line that announces a rename has been handed to the system before the
// rename, and so that a write that fails ends the run instead of passing
// unnoticed. Names are written as names.h shows them.
#ifndef PHOTONYM_RECORD_WRITER_H
#define PHOTONYM_RECORD_WRITER_H

#include <initializer_list>
#include <string_view>

// "OLD-> NEW", handed to the system at once: the record names the file
// before the file changes its name.
void write_renamed(const char* old_name, const char* new_name);

// "OLD : NEW": the new name that a run with -p shows.
void write_print_only(const char* old_name, const char* new_name);

// "ERROR: file NEW already exists": the refusal of the rename of the line
// before, whose new name was taken; handed to the system at once, so that the
// record of a run that is killed claims no rename that did not happen.
void write_taken(const char* new_name);

// "ERROR: path too long, NAME".
void write_path_too_long(const char* name);

// On standard error, after handing over the lines before it, so that a log
// of both streams keeps the order: "rename error: TEXT", the refusal of the
// rename of the line before for another reason than a taken name;
// "WARNING: the rename took effect, though the file system answered: TEXT";
// and "WARNING: it is not known whether the rename took effect: TEXT", where
// the file system is gone. TEXT is the system's text for `error`.
void report_rename_error(int error);
void report_took_effect(int error);
void report_unknown_outcome(int error);

// At the end of a run during which a file system went away, after the lines
// of every file, on standard error: "ERROR: a file system went away during
// the run: TEXT", TEXT the system's text for `error`, the first sign of it.
void report_file_system_gone(int error);

// Writes one line to standard output (buffered): its pieces one after
// another, then its newline. A failed write ends the run.
void write_line(std::initializer_list<std::string_view> pieces);

// Hands every buffered line to the system; a failed write ends the run.
void hand_over_output();

// Hands over and closes standard output at the end of the run; a failure
// ends the run with status 1.
void finish_output();

// Says on standard error that standard output failed with `error`, and ends
// the process at once with status 1 (end_at_once): the record would no
// longer tell what the run did. Nothing more is written to standard output.
[[noreturn]] void output_failed(int error);

#endif
