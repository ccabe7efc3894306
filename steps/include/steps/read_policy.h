// How much of a photo is read: as little as the parse needs, with the result
// that a parse of its first min(size, kReadLimit) bytes would give.
#ifndef PHOTONYM_STEPS_READ_POLICY_H
#define PHOTONYM_STEPS_READ_POLICY_H

#include "readahead/photo_source.h"

class EXIFInfo;

// At most this many leading bytes of a file are read.
inline constexpr unsigned kReadLimit = 300000;

// The fields that photonym reads lie within the first 4 KiB of most camera
// files (the photo's first block, which the photo source reads) and within the
// first 64 KiB of nearly all (an APP1 segment's length is a 16-bit number): a
// file is read in steps of these sizes, and the rest only when the parse
// asks for it.
inline constexpr unsigned kSecondBlock = 64 * 1024;

// Reads the leading bytes of the photo, beyond the head it has, and parses
// them into `info`, with the same result as parsing min(size, kReadLimit)
// bytes at once. A regular file is read in steps (its first block, then
// kSecondBlock, then the rest), each only when the parse needs it; a file
// that is not a regular file, whose size is not known, is read whole at
// once. Returns false when fewer bytes could be read than the file should
// hold.
bool read_and_parse(Photo& photo, EXIFInfo& info, int& status);

#endif
