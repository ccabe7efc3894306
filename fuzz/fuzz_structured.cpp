// libFuzzer target: Exif data of sound shape built from the fuzz bytes, so
// that the directory walks and their bounds are reached.
#include <cstddef>
#include <cstdint>

#include "kit/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  exiffuzz::fuzzStructured(data, size);
  return 0;
}
