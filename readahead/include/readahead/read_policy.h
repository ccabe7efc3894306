// How much of a photo is read: as little as the parse needs, with the result
// that a parse of its first min(size, kReadLimit) bytes would give. The
// fields photonym reads lie within the first 4 KiB of most camera files and
// within the first 64 KiB of nearly all (an APP1 segment's length is a
// 16-bit number): a regular file is read in steps of these sizes, the first
// before it is handed over (by a helper, where it is read ahead), and the
// rest only when the parse asks for it. A file that is not a regular file
// cannot tell its size, and is read whole at once.
#ifndef PHOTONYM_READAHEAD_READ_POLICY_H
#define PHOTONYM_READAHEAD_READ_POLICY_H

#include <algorithm>
#include <array>
#include <cstddef>

inline constexpr std::size_t kFirstBlock = 4 * 1024;
inline constexpr std::size_t kSecondBlock = 64 * 1024;
// At most this many leading bytes of a file are read.
inline constexpr std::size_t kReadLimit = 300000;

// The leading bytes of a file of `size` bytes that are read at most: its
// size, up to the read limit; the limit where the size cannot be told (-1).
constexpr std::size_t bytes_to_read(long long size) {
  if (size < 0 || static_cast<unsigned long long>(size) > kReadLimit) return kReadLimit;
  return static_cast<std::size_t>(size);
}

// What is read of a file before it is handed over: its first block, or less
// of a smaller regular file; none of a file that is not a regular file. (The
// size is compared as it is: a size_t of 32 bits would cut a size of 4 GiB
// and more short.)
constexpr std::size_t first_block_size(bool regular, long long size) {
  if (!regular) return 0;
  if (size < 0 || size >= static_cast<long long>(kFirstBlock)) return kFirstBlock;
  return static_cast<std::size_t>(size);
}

// The sizes that the head of a file is read to, one after another, while
// the parse asks for more, up to all of `whole` (bytes_to_read): its first
// block, its second, then the rest; all at once for a file that is not a
// regular file.
constexpr std::array<std::size_t, 3> read_steps(bool regular, std::size_t whole) {
  if (!regular) return {whole, whole, whole};
  return {std::min(kFirstBlock, whole), std::min(kSecondBlock, whole), whole};
}

#endif
