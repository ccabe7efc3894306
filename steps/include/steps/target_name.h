// The new name of a photo: its directory part, its date stamp, "-", its
// sequence suffix and ".jpg".
#ifndef PHOTONYM_STEPS_TARGET_NAME_H
#define PHOTONYM_STEPS_TARGET_NAME_H

#include <cstddef>
#include <string>
#include <string_view>

// The target name lives in a buffer of this many bytes, terminator included.
inline constexpr std::size_t kNameBuffer = 400;

// The position of the last `c` in `s`; 0 when there is none.
int findchar(const char* s, char c);

// Makes the target name: the directory part of `path` (directory_part_length
// in platform/names.h), the stamp, "-", the sequence suffix and ".jpg". The
// suffix is the three digits before the name's '.', or else the next number
// of `counter`, which advances even when the name then turns out too long for
// the buffer and false is returned.
bool build_target_name(const char* path, const std::string& stamp, int& counter, char (&target)[kNameBuffer]);

// The date stamp of `name` when what follows its directory part has the form
// of a name that photonym gives: a date stamp (is_date_stamp), "-", three
// digits or more, and ".jpg". An empty view when it has not.
std::string_view date_name_stamp(std::string_view name);

#endif
