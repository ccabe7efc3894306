// libFuzzer target: from a file's bytes and a name, in memory, photonym's
// line and new name, read back and taken back as photonym-undo would.
#include <cstddef>
#include <cstdint>

#include "kit/record_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  recordfuzz::fuzzLine(data, size);
  return 0;
}
