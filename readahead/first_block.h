// How much of a photo is read before it is handed over: its first block, or
// less of a smaller regular file. Private to the read-ahead.
#ifndef PHOTONYM_READAHEAD_FIRST_BLOCK_H
#define PHOTONYM_READAHEAD_FIRST_BLOCK_H

#include <algorithm>
#include <cstddef>

#include "platform/photo_file.h"
#include "readahead/photo_source.h"

// A file that is not a regular file cannot tell its size and is read whole
// once the parse asks for it, so its first block is empty.
inline std::size_t first_block_size(PhotoFile& file) {
  if (!file.regular()) return 0;
  long long size = file.size();
  return size < 0 ? kFirstBlock : std::min<std::size_t>(kFirstBlock, static_cast<std::size_t>(size));
}

#endif
