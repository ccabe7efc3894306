// Replays every input that once made a fuzz target fail, and checks on many
// random inputs that parsing a partly loaded buffer gives exactly what the
// whole buffer gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "kit/exif_builder.h"
#include "kit/harness.h"
#include "support/regress.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRegress = PHOTONYM_REGRESS_DIR;

using photonymtest::replay;

TEST(Regress, EveryInputThatOnceFailed) {
  int replayed = replay(kRegress, "parse_from", exiffuzz::fuzzParseFrom) +
                 replay(kRegress, "parse_segment", exiffuzz::fuzzSegment) +
                 replay(kRegress, "structured", exiffuzz::fuzzStructured);
  EXPECT_GT(replayed, 0) << "no inputs in " << kRegress;
}

// Random structured inputs and random damage to a sound camera file, each
// parsed eagerly and from prefixes of several lengths (the harness aborts on
// any difference).
TEST(PrefixEquivalence, RandomInputs) {
  std::mt19937 random(20261220);
  std::string choices;
  for (int round = 0; round < 20000; ++round) {
    choices.resize(std::uniform_int_distribution<std::size_t>(0, 300)(random));
    for (char& c : choices) c = static_cast<char>(random());
    exiffuzz::fuzzStructured(reinterpret_cast<const std::uint8_t*>(choices.data()), choices.size());
  }

  exiftest::Exif camera(false);
  camera.ifd0.ascii(0x010F, "NIKON").ascii(0x0132, "2012:08:03 09:15:02");
  camera.exifIfd().ascii(0x9003, "2012:08:03 09:15:02").rational(0x829D, 56, 10);
  camera.gpsIfd().fieldBytes(1, exiftest::ASCII, 2, "S").rationals(2, {{10, 1}, {1, 1}, {12, 1}});
  const std::string sound = exiftest::jpeg(camera.data(), exiftest::comment(40));
  for (int round = 0; round < 20000; ++round) {
    std::string damaged = sound;
    int flips = std::uniform_int_distribution<int>(1, 4)(random);
    for (int k = 0; k < flips; ++k) {
      damaged[std::uniform_int_distribution<std::size_t>(0, damaged.size() - 1)(random)] = static_cast<char>(random());
    }
    exiffuzz::fuzzParseFrom(reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size());
  }
}

}  // namespace
