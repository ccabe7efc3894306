// The lines of a record read back: photonym's standard output, and its
// standard error where both went to one log, as photonym-undo reads them.
#ifndef PHOTONYM_RECORD_READER_H
#define PHOTONYM_RECORD_READER_H

#include <string>
#include <string_view>

struct RecordLine {
  enum class Kind {
    kRenamed,      // "old-> new": written before the rename, which its refusal may follow
    kPrintOnly,    // "old : new"
    kTaken,        // "ERROR: file NAME already exists": the refusal of the line before
    kRenameError,  // "rename error: ...": the refusal of the line before, in a log of both streams
    kOther,        // every other line that begins with a word of the record: IGNORE:, ERROR:, WARNING:
    kUnreadable,   // a line that photonym does not write
  };
  Kind kind = Kind::kUnreadable;
  std::string old_name;  // kRenamed, kPrintOnly
  std::string new_name;  // kRenamed, kPrintOnly; kTaken: the name that was taken
};

// Reads one line, without its newline. A line that begins with one of the
// record's words is of that kind; any other is split at its first separator,
// "-> " or " : ", or after the quoted name it begins with. A name is raw or
// quoted, as Shown writes it (names.h); a raw name that Shown would have
// quoted makes the line unreadable.
RecordLine read_record_line(std::string_view line);

#endif
