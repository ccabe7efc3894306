// The parse of a photo's leading bytes, read as the read policy steps them
// (readahead/read_policy.h): as little as the parse needs.
#ifndef PHOTONYM_STEPS_READ_AND_PARSE_H
#define PHOTONYM_STEPS_READ_AND_PARSE_H

#include "readahead/photo_source.h"

class EXIFInfo;

// Reads the leading bytes of the photo, beyond the head it has, and parses
// them into `info`, with the same result as parsing min(size, kReadLimit)
// bytes at once: each step of the read policy only when the parse needs it.
// Returns false when fewer bytes could be read than the file should hold.
bool read_and_parse(Photo& photo, EXIFInfo& info, int& status);

#endif
