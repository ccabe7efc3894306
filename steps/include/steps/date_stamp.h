// The date stamp YYYY-MM-DD_HHMM of a photo, from the date fields of its Exif
// record, and the one rule of what a stamp may hold.
#ifndef PHOTONYM_STEPS_DATE_STAMP_H
#define PHOTONYM_STEPS_DATE_STAMP_H

#include <cstddef>
#include <string>
#include <string_view>

#include "record/ignored.h"

class EXIFInfo;

// The length of a stamp, "YYYY-MM-DD_HHMM".
inline constexpr std::size_t kStampLength = 15;

// Makes the stamp from the first date field of at least 16 characters
// (DateTimeOriginal, DateTimeDigitized, DateTime). Returns Ignored::kNone with
// the stamp in `stamp`; kNoDate; or kUnsupportedDate, with the whole chosen
// date text in `stamp`, when that text is not "YYYY:MM:DD HH:MM" of the 20th
// or 21st century, or its stamp would not be a date stamp (is_date_stamp).
Ignored make_date_stamp(const EXIFInfo& info, std::string& stamp);

// Whether `stamp` is a stamp that make_date_stamp makes: the 15 characters
// YYYY-MM-DD_HHMM of the 20th or 21st century (the other digits are not
// tested), holding nothing that may not stand in a new file name: nothing
// that would end the name early (NUL), no byte that may_stand_in_a_file_name
// (platform/names.h) refuses, which would make it a path into another
// directory (or, on Windows, to a stream of the file) or end the directory
// part by the rule of a name without '/', and nothing that the record writes
// only in quotes.
bool is_date_stamp(std::string_view stamp);

#endif
