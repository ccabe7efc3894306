#include "steps/read_policy.h"

#include <algorithm>
#include <cstddef>

#include "exif.h"

namespace {

// The number of bytes to read: the file size, capped at the read limit. A size
// that cannot be told counts as larger than the limit.
std::size_t bytes_to_read(Photo& photo) {
  long long size = photo.size();
  if (size < 0 || static_cast<unsigned long long>(size) > kReadLimit) return kReadLimit;
  return static_cast<std::size_t>(size);
}

}  // namespace

bool read_and_parse(Photo& photo, EXIFInfo& info, int& status) {
  std::size_t n = bytes_to_read(photo);
  bool regular = photo.regular();
  const std::size_t steps[] = {regular ? kFirstBlock : n, regular ? kSecondBlock : n, n};
  for (std::size_t step : steps) {
    std::size_t want = std::min(step, n);
    if (!photo.read_to(want)) return false;
    std::string_view head = photo.head();
    if (head.size() == n) break;
    auto* data = reinterpret_cast<const unsigned char*>(head.data());
    if (info.parsePrefix(data, static_cast<unsigned>(head.size()), static_cast<unsigned>(n), status)) return true;
  }
  std::string_view head = photo.head();
  status = info.parseFrom(reinterpret_cast<const unsigned char*>(head.data()), static_cast<unsigned>(n));
  return true;
}
