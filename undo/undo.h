// What photonym-undo takes back: from the lines of photonym's records, each
// rename that took effect, the last first, with what its line alone tells.
#ifndef PHOTONYM_UNDO_H
#define PHOTONYM_UNDO_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A record as read: its name (as the undo's lines show it) and its text.
struct Record {
  std::string name;
  std::string text;
};

// One rename to take back, or a line that cannot be taken back.
struct UndoStep {
  enum class Problem {
    kNone,
    kUnreadable,       // a line that does not parse
    kNotOneDirectory,  // the two names lie in different directories
    kNoDateName,       // neither name is a date name
  };
  Problem problem = Problem::kNone;
  std::string from;                 // the name the photo was given, which it has now
  std::string to;                   // the name it is given back
  std::vector<std::string> stamps;  // the date stamps of the line's date names
  const Record* record = nullptr;   // kUnreadable: the record, and the line's number in it
  std::size_t line = 0;
};

// The steps for the records' lines, read as one text in the order given:
// every "old-> new" line that its refusal does not follow ("ERROR: file NEW
// already exists", or a "rename error" line in a log of both streams), and
// every line that does not parse, from the last to the first. Every other
// line (of a run with -p, IGNORE: and ERROR: lines, warnings) is passed over.
// A last line without its newline, cut short, does not parse.
std::vector<UndoStep> plan_undo(const std::vector<Record>& records);

// Whether `from` and `to` lie in one directory: the same directory part, and
// a last component of `to` that names a file there (not "", "." or "..").
bool in_one_directory(std::string_view from, std::string_view to);

#endif
