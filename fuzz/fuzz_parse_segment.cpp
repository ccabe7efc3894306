// libFuzzer target: EXIFInfo::parseFromEXIFSegment on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "kit/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  exiffuzz::fuzzSegment(data, size);
  return 0;
}
