// photonym-undo's step for one line of the records: the photo at the line's
// new name is checked and given its old name back.
#ifndef PHOTONYM_STEPS_UNDO_STEP_H
#define PHOTONYM_STEPS_UNDO_STEP_H

#include <span>
#include <string>
#include <vector>

#include "readahead/photo_source.h"
#include "steps/undo_plan.h"

// The records named (each read whole), or standard input when none is; a
// record that cannot be opened or read gets its IGNORE line and no text.
std::vector<Record> read_records(std::span<char*> names);

// The arguments of a run of photonym-undo: the new name of each step, a
// photo where the step has a rename to take back.
std::vector<Argument> undo_arguments(std::vector<UndoStep>& steps);

// Takes the step back with the photo at its new name: prints why not, where
// the line cannot be taken back or the file there is not the photo that was
// renamed (its Exif date gives neither date name of the line); else writes
// "NEW : OLD" with print_only, or renames it back (rename_and_record).
void take_back(const UndoStep& step, Photo& photo, bool print_only, std::string& stamp);

#endif
