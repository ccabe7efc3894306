// No lost photos under concurrency: rounds of the check in the kit's stress_round.h,
// each in a fresh folder.
//
// PHOTONYM_STRESS_ROUNDS sets the number of rounds (default 3), and
// PHOTONYM_STRESS_PROCESSES and PHOTONYM_STRESS_FILES set K and N.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "support/stress_round.h"

namespace {

int setting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

TEST(Stress, NoPhotoIsLostOrReplaced) {
  const int rounds = setting("PHOTONYM_STRESS_ROUNDS", 3);
  const int processes = setting("PHOTONYM_STRESS_PROCESSES", 8);
  const int files = setting("PHOTONYM_STRESS_FILES", 120);
  std::mt19937 random(7);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    photonymtest::Sandbox box;
    std::size_t intruded = photonymtest::runRound(box, processes, files, random);
    std::printf("round %d: %d processes, %d files, %zu intruder files\n", round, processes, files, intruded);
  }
}

}  // namespace
