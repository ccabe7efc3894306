// The steps of photonym that its file loop takes for each argument: the name
// test, the date stamp of a photo, and (rename_step.h) its target name and
// rename.
#ifndef PHOTONYM_STEPS_PHOTONYM_H
#define PHOTONYM_STEPS_PHOTONYM_H

#include <span>
#include <string>
#include <vector>

#include "readahead/photo_source.h"
#include "record/ignored.h"

// True when the name is at least four characters long and ends in ".jpg" in
// any ASCII letter case.
bool ends_in_jpg(const char* name);

// The arguments of a run of photonym: a photo is a name that ends_in_jpg.
std::vector<Argument> photo_arguments(std::span<char*> names);

// The reason that an Exif status other than EXIF_OK gives.
Ignored ignored_for_status(int status);

// Reads the photo's leading bytes and makes its date stamp YYYY-MM-DD_HHMM in
// `stamp`, printing nothing. Returns Ignored::kNone, or the reason the photo
// has no stamp (with the reader's status in `status` for kParseError, and the
// chosen date text in `stamp` for kUnsupportedDate).
Ignored read_date_stamp(Photo& photo, std::string& stamp, int& status);

// Prints the one "IGNORE: " line for `name` that says why its photo has no
// stamp: `why`, `status` and `date` as read_date_stamp left them.
void print_no_stamp(Ignored why, const char* name, int status, const std::string& date);

// The same as read_date_stamp, printing the line of print_no_stamp where the
// photo has no stamp: 1 with the stamp, else 0.
int get_photonym(Photo& photo, std::string& stamp);

#endif
