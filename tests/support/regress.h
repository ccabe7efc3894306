// Replays the inputs that once made a fuzz target fail, kept in
// tests/regress/, a folder for each target.
#ifndef PHOTONYM_TESTS_REGRESS_H
#define PHOTONYM_TESTS_REGRESS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "kit/exif_builder.h"

namespace photonymtest {

// Runs the target's body on each input in `regress`/`target`; returns how
// many there were.
inline int replay(const std::filesystem::path& regress, const char* target,
                  void (*body)(const std::uint8_t*, std::size_t)) {
  int replayed = 0;
  if (!std::filesystem::exists(regress / target)) return 0;
  for (const auto& entry : std::filesystem::directory_iterator(regress / target)) {
    std::string bytes = exiftest::readAll(entry.path());
    SCOPED_TRACE(entry.path().string());
    body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  return replayed;
}

}  // namespace photonymtest

#endif
