// The date stamp YYYY-MM-DD_HHMM of a photo, from the date fields of its Exif
// record.
#ifndef PHOTONYM_DATE_STAMP_H
#define PHOTONYM_DATE_STAMP_H

#include <string>

#include "ignored.h"

class EXIFInfo;

// Makes the stamp from the first date field of at least 16 characters
// (DateTimeOriginal, DateTimeDigitized, DateTime). Returns Ignored::kNone with
// the stamp in `stamp`; kNoDate; or kUnsupportedDate, with the whole chosen
// date text in `stamp`, when that text is not "YYYY:MM:DD HH:MM" of the 20th
// or 21st century, or holds a byte that may not stand in a file name.
Ignored make_date_stamp(const EXIFInfo& info, std::string& stamp);

#endif
