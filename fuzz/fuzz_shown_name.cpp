// libFuzzer target: any bytes as a file name, written as the record writes
// it and read back.
#include <cstddef>
#include <cstdint>

#include "kit/record_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  recordfuzz::fuzzName(data, size);
  return 0;
}
