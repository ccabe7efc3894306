// The steps of photonym that its file loop takes for each argument: the name
// test, the date stamp of a photo, and (rename_step.h) its target name and
// rename.
#ifndef PHOTONYM_RENAMER_H
#define PHOTONYM_RENAMER_H

#include <string>

#include "ignored.h"
#include "photo_source.h"

// The process-wide read buffer of kReadLimit bytes.
extern char* buf;

// True when the name is at least four characters long and ends in ".jpg" in
// any ASCII letter case.
bool ends_in_jpg(const char* name);

// Reads the photo's leading bytes into `buf` and makes its date stamp
// YYYY-MM-DD_HHMM in `stamp`, printing nothing. Returns Ignored::kNone, or the
// reason the photo has no stamp (with the reader's status in `status` for
// kParseError, and the chosen date text in `stamp` for kUnsupportedDate).
Ignored read_date_stamp(Photo& photo, std::string& stamp, int& status);

// The same, for a photo opened as `path`: returns 1 with the stamp, or
// prints the one "IGNORE: " line that says why there is none and returns 0.
int get_photonym(char* path, std::string& stamp, Photo& photo);

#endif
