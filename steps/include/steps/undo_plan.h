// What photonym-undo takes back: from the lines of photonym's records, each
// rename that took effect, the last first, with what its line alone tells.
#ifndef PHOTONYM_STEPS_UNDO_PLAN_H
#define PHOTONYM_STEPS_UNDO_PLAN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/ignored.h"

// A record as read: its name (as the undo's lines show it) and its text, in
// which planning decodes the names in place.
struct Record {
  std::string name;
  std::string text;
};

// One rename to take back, or a line that cannot be taken back.
struct UndoStep {
  // The name the photo was given, which it has now, and the name it is
  // given back: each in its record's text, ending in a NUL.
  const char* from = nullptr;
  const char* to = nullptr;
  std::uint32_t line = 0;    // kLineDoesNotParse: the line's number in its record
  std::uint32_t record = 0;  // the record's place among the records
  // kNone, or why the line cannot be taken back: kLineDoesNotParse,
  // kNotOneDirectory (the two names have different directory parts), kNotJpg
  // (the old name does not end in ".jpg", as no name photonym renames does)
  // or kNoDateName (neither name is a date name).
  Ignored why = Ignored::kNone;
};

struct UndoPlan {
  // Every "old-> new" line that its refusal does not follow ("ERROR: file
  // NEW already exists", or a "rename error" line in a log of both streams),
  // and every line that no run writes where it stands, as a line that does
  // not parse: one that does not parse by itself, a refusal that follows no
  // file's line, and a file's line followed by a refusal that is not its
  // own (of another name, or a rename error after -p's line), together with
  // that refusal. From the last to the first. Every other line (of a run
  // with -p, IGNORE: and ERROR: lines, warnings) is passed over.
  std::vector<UndoStep> steps;
  // For each record, how many renames that took effect it names.
  std::vector<std::size_t> renames;
};

// The plan of the records, read as one text in the order given.
UndoPlan plan_undo(std::vector<Record>& records);

// Whether `from` and `to` have one directory part, byte for byte, as a new
// name keeps the old name's (directory_part_length in platform/names.h), and
// `to` names a file there (not "", "." or "..").
bool in_one_directory(std::string_view from, std::string_view to);

#endif
