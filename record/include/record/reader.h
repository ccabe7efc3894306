// The lines of a record read back: photonym's standard output, and its
// standard error where both went to one log, as photonym-undo reads them.
#ifndef PHOTONYM_RECORD_READER_H
#define PHOTONYM_RECORD_READER_H

#include <cstddef>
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
  // kRenamed, kPrintOnly: the two names; kTaken: the name that was taken.
  // Each is read back to its bytes in the line's own text, quoted names
  // decoded in place, and a NUL follows each there.
  std::string_view old_name;
  std::string_view new_name;
};

// Reads one line, held in `line` without its line end. A line that begins
// with one of the record's words is of that kind; any other is split at its
// first separator, "-> " or " : ", or after the quoted name it begins with.
// A name is raw or quoted, as Shown writes it (names.h): a raw name that may
// not stand raw, or a quoted one that Shown writes otherwise (in quotes it
// does not need, or with a byte escaped that Shown writes raw or escapes
// another way), makes the line unreadable. (A raw name that begins or ends
// with a blank is read: versions before 1.2 wrote them so.)
RecordLine read_record_line(std::string& line);

// The lines of a record's text, as photonym writes them and as editors save
// them: a byte order mark at its start is no part of its first line, a line
// may end in CR LF, the last line needs no newline, and a blank line is
// passed over. Reading decodes the names in the text itself.
class RecordReader {
 public:
  explicit RecordReader(std::string& text);
  // Reads the next line that is not blank; false after the last.
  bool next(RecordLine& line);
  // The number of the line read last, as an editor counts them.
  std::size_t line_number() const { return number_; }

 private:
  std::string& text_;
  std::size_t at_ = 0;
  std::size_t number_ = 0;
};

enum class RecordText { kRead, kCannotOpen, kCannotRead, kNotARecord };

// Reads the record `name` (standard input when null) whole into `text`,
// waiting for its end as long as it takes (a record piped from a run still
// going). A file that cannot be a record, one with a NUL byte outside
// quotes or with no newline within `longest_line` bytes (more than any line
// of a record holds), is read no further. Memory is taken only for bytes
// that have come and passed that test, whatever size the file claims, so
// that a sparse file costs what its first piece does; the pieces are joined
// into `text` at the input's end.
RecordText read_record(const char* name, std::size_t longest_line, std::string& text);

#endif
