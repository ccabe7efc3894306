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
#include "steps/file_lines.h"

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
  // (the old name does not end in ".jpg", as no name photonym renames does),
  // kNoDateName (neither name is a date name) or kSidecarAlone (the line of
  // a photo's companion, whose photo's line is in none of the records).
  Ignored why = Ignored::kNone;
  // A companion's line (sidecar_plan.h): the place of its photo's step
  // among the steps, and whether the photo's line came first, so that the
  // photo was at its new name when the companion was renamed (else at its
  // old one). kNoPhoto for a photo's own line.
  static constexpr std::uint32_t kNoPhoto = UINT32_MAX;
  std::uint32_t photo = kNoPhoto;
  bool photo_first = false;
  bool is_a_companion() const { return photo != kNoPhoto; }
};

struct UndoPlan {
  // Every "old-> new" line that its refusal does not follow, and every line
  // that no run writes where it stands, as a line that does not parse
  // (file_lines.h), from the last to the first. A line whose old name does
  // not end in ".jpg" is a companion's where the records hold the line of a
  // photo whose names give its names (companion_name), the nearest one
  // before it, else the nearest after it. Every other line (of a run with
  // -p, IGNORE: and ERROR: lines, warnings) is passed over.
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
