// The Windows download (PHOTONYM_ZIP) as a user has it: unpacked into a
// sandbox; and the project's programs (PHOTONYM_PROGRAMS), which it holds.
#ifndef PHOTONYM_TESTS_WINDOWS_DOWNLOAD_H
#define PHOTONYM_TESTS_WINDOWS_DOWNLOAD_H

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/sandbox.h"

namespace photonymtest {

// Unpacks the download into box.dir(), as CMake unpacks a zip; returns the
// folder it holds.
inline std::filesystem::path unpackDownload(const Sandbox& box) {
  Launch how;
  how.launcher = "";
  how.program = PHOTONYM_CMAKE;
  Outcome r = box.run({"-E", "tar", "xf", PHOTONYM_ZIP}, how);
  if (r.status != 0) throw std::runtime_error("cannot unpack " + std::string(PHOTONYM_ZIP) + ": " + r.err);
  return box.dir() / std::filesystem::path(PHOTONYM_ZIP).stem();
}

// The project's programs, by the names of their targets.
inline std::vector<std::string> programsOfTheProject() {
  std::vector<std::string> programs;
  std::istringstream list(PHOTONYM_PROGRAMS);
  for (std::string program; std::getline(list, program, ',');) programs.push_back(program);
  return programs;
}

}  // namespace photonymtest

#endif
