// The last step for a photo with a date stamp: its new name, the record's
// line, and the rename.
#ifndef PHOTONYM_STEPS_RENAME_STEP_H
#define PHOTONYM_STEPS_RENAME_STEP_H

#include <string>

#include "readahead/photo_source.h"

// Writes "OLD-> NEW" (handed to the system before the rename) and renames the
// photo to `to` in its directory without ever replacing a file. Every
// outcome is told: "ERROR: file NEW already exists" on standard output where
// the rename, or the test under the directory's lock, found something at
// `to`; "rename error: ..." on standard error for any other failure; for a
// rename that reported a failure but took effect (a lost answer of a network
// mount), a "WARNING: " line on standard error with what the file system
// answered; and one for a rename whose outcome cannot be known (the file
// system is gone). True when the photo has the name `to`.
bool rename_and_record(Photo& photo, const char* to);

// The same for a file held to be renamed (PhotoFile::hold_entry) by the name
// `from`, which is no photo of the run: a photo's companion. `failure` is 0,
// or the errno of the rename that failed.
bool rename_and_record(PhotoFile& file, const char* from, const char* to, int& failure);

// Builds the target name of the photo and writes it beside the old one;
// unless print_only, renames the photo to it (rename_and_record), then makes
// it readable by all. `counter` numbers the files whose names end without
// three digits. A name too long is reported, and so is a photo that has the
// name already ("IGNORE: already named, NAME"), which is left as it is.
// True when the photo was renamed.
bool rename_to_target(Photo& photo, const std::string& stamp, int print_only, int& counter);

#endif
