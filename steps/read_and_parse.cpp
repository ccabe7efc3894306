#include "steps/read_and_parse.h"

#include <string_view>

#include "exif.h"
#include "readahead/read_policy.h"

namespace {

const unsigned char* bytes_of(std::string_view head) { return reinterpret_cast<const unsigned char*>(head.data()); }

}  // namespace

bool read_and_parse(Photo& photo, EXIFInfo& info, int& status) {
  const std::size_t whole = bytes_to_read(photo.size());
  for (std::size_t step : read_steps(photo.regular(), whole)) {
    if (!photo.read_to(step)) return false;
    std::string_view head = photo.head();
    if (head.size() == whole) break;
    if (info.parsePrefix(bytes_of(head), static_cast<unsigned>(head.size()), static_cast<unsigned>(whole), status))
      return true;
  }
  status = info.parseFrom(bytes_of(photo.head()), static_cast<unsigned>(whole));
  return true;
}
