// How much of a photo is read: as little as the parse needs, with the result
// that a parse of its first min(size, kReadLimit) bytes would give.
#ifndef PHOTONYM_READ_POLICY_H
#define PHOTONYM_READ_POLICY_H

#include <cstddef>

#include "file_system.h"

class EXIFInfo;

// At most this many leading bytes of a file are read.
inline constexpr unsigned kReadLimit = 300000;

// The fields that photonym reads lie within the first 4 KiB of most camera
// files and within the first 64 KiB of nearly all (an APP1 segment's length is
// a 16-bit number): a file is read in steps of these sizes, and the rest only
// when the parse asks for it.
inline constexpr unsigned kFirstBlock = 4 * 1024;
inline constexpr unsigned kSecondBlock = 64 * 1024;

// How many bytes of the open file the first step reads: the first block,
// or less of a smaller regular file. A file that is not a regular file cannot
// tell its size and is read whole at once, so its first step is none.
std::size_t first_block_size(PhotoFile& file);

// Reads the leading bytes of the open file into `into` (kReadLimit bytes)
// and parses them into `info`, with the same result as parsing
// min(size, kReadLimit) bytes at once. A regular file is read in steps
// (kFirstBlock, kSecondBlock, the rest), each only when the parse needs it;
// the first `loaded` bytes are in `into` already. Returns false when fewer
// bytes could be read than the file should hold.
bool read_and_parse(PhotoFile& file, char* into, std::size_t loaded, EXIFInfo& info, int& status);

#endif
