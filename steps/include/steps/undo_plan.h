// What photonym-undo takes back: from the lines of photonym's records, each
// rename that took effect, the last first, with what its line alone tells.
#ifndef PHOTONYM_STEPS_UNDO_PLAN_H
#define PHOTONYM_STEPS_UNDO_PLAN_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "record/ignored.h"

// A record as read: its name (as the undo's lines show it) and its text.
struct Record {
  std::string name;
  std::string text;
};

// One rename to take back, or a line that cannot be taken back.
struct UndoStep {
  // kNone, or why the line cannot be taken back: kLineDoesNotParse,
  // kNotOneDirectory (the two names lie in different directories) or
  // kNoDateName (neither name is a date name).
  Ignored why = Ignored::kNone;
  std::string from;                 // the name the photo was given, which it has now
  std::string to;                   // the name it is given back
  std::vector<std::string> stamps;  // the date stamps of the line's date names
  const Record* record = nullptr;   // kLineDoesNotParse: the record, and the line's number in it
  std::size_t line = 0;
};

// The steps for the records' lines, read as one text in the order given:
// every "old-> new" line that its refusal does not follow ("ERROR: file NEW
// already exists", or a "rename error" line in a log of both streams), and
// every line that does not parse, from the last to the first. Every other
// line (of a run with -p, IGNORE: and ERROR: lines, warnings) is passed over.
// A last line without its newline, cut short, does not parse.
std::vector<UndoStep> plan_undo(const std::vector<Record>& records);

// Whether `from` and `to` lie in one directory (where_it_lies in
// platform/names.h), and `to` names a file there (not "", "." or "..").
bool in_one_directory(std::string_view from, std::string_view to);

#endif
