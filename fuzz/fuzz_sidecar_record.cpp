// libFuzzer target: any bytes as the record that photonym-sidecars and
// photonym-undo read, and the companions of its photos' lines paired back.
#include <cstddef>
#include <cstdint>

#include "kit/record_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  recordfuzz::fuzzSidecarRecord(data, size);
  return 0;
}
