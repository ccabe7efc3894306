// What makes a file a photo's companion, a RAW file or a sidecar beside it,
// and the name it is given when the photo is renamed: the one rule that
// photonym-sidecars renames by and photonym-undo takes back by.
#ifndef PHOTONYM_STEPS_SIDECAR_PLAN_H
#define PHOTONYM_STEPS_SIDECAR_PLAN_H

#include <string>
#include <string_view>

// The new name of `name` where it is a companion of the photo renamed from
// `photo_old` to `photo_new` (the three in one directory, with one directory
// part), and empty where it is none. A companion begins, byte for byte, with
// the photo's whole old name and a '.' (IMG_0042.JPG.xmp), and then gets the
// photo's whole new name and the same rest (NEW.jpg.xmp); or else with the
// photo's old stem, its name without its last '.' and what follows, and a
// '.' (IMG_0042.CR2, IMG_0042.CR2.xmp), and then gets the new stem and the
// same rest. The photo itself is none, and neither is a name that the rule
// leaves as it is.
std::string companion_name(std::string_view name, std::string_view photo_old, std::string_view photo_new);

// The length of the stem of `name`: up to its last '.' after its directory
// part, or the whole name where it has none.
std::size_t stem_length(std::string_view name);

// Whether the line from `old_name` to `new_name` has the form of a
// companion's line beside no photo line: one of its names begins with a
// date name's stem ("YYYY-MM-DD_HHMM-NNN", digits three or more) and a '.',
// and is no date name itself.
bool has_a_companions_form(std::string_view old_name, std::string_view new_name);

#endif
