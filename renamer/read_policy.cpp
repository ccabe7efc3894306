#include "read_policy.h"

#include <algorithm>

#include "exif.h"

namespace {

// The number of bytes to read: the file size, capped at the read limit. A size
// that cannot be told counts as larger than the limit.
std::size_t bytes_to_read(PhotoFile& file) {
  long long size = file.size();
  if (size < 0 || static_cast<unsigned long long>(size) > kReadLimit) return kReadLimit;
  return static_cast<std::size_t>(size);
}

}  // namespace

std::size_t first_block_size(PhotoFile& file) {
  return file.regular() ? std::min<std::size_t>(kFirstBlock, bytes_to_read(file)) : 0;
}

bool read_and_parse(PhotoFile& file, char* into, std::size_t loaded, EXIFInfo& info, int& status) {
  std::size_t n = bytes_to_read(file);
  auto* data = reinterpret_cast<const unsigned char*>(into);
  // A file whose size is not known is read whole at once.
  bool regular = file.regular();
  const std::size_t steps[] = {regular ? kFirstBlock : n, regular ? kSecondBlock : n, n};
  for (std::size_t step : steps) {
    std::size_t want = std::min(step, n);
    if (file.read(into + loaded, want - loaded) != want - loaded) return false;
    loaded = want;
    if (loaded == n) break;
    if (info.parsePrefix(data, static_cast<unsigned>(loaded), static_cast<unsigned>(n), status)) return true;
  }
  status = info.parseFrom(data, static_cast<unsigned>(n));
  return true;
}
