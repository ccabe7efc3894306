// The last step for a photo with a date stamp: its new name, the record's
// line, and the rename.
#ifndef PHOTONYM_RENAME_STEP_H
#define PHOTONYM_RENAME_STEP_H

#include <string>

#include "photo_source.h"

// Builds the target name for `path` and prints it beside the old one; unless
// print_only, renames the photo to it without ever replacing an existing
// file, then makes it readable by all. `counter` numbers the files whose
// names end without three digits. Every outcome is reported: a name too long,
// a name taken, a rename that failed. True when the photo was renamed.
bool rename_to_target(const char* path, const std::string& stamp, int print_only, int& counter, Photo& photo);

#endif
