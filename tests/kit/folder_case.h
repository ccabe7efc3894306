// A table row for the end-to-end tests that run photonym over a folder: the
// files made in it, the arguments, what the run must print, and the names
// that must be there afterwards.
#ifndef PHOTONYM_TESTS_FOLDER_CASE_H
#define PHOTONYM_TESTS_FOLDER_CASE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "sandbox.h"

namespace photonymtest {

struct FolderCase {
  const char* name;
  std::map<std::string, std::string> files;  // made in the sandbox
  std::vector<std::string> args;
  std::string out;
  std::vector<std::string> after;  // the names afterwards, in any order
};

inline void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// Runs the case in a fresh sandbox: its lines on standard output, nothing on
// standard error, status 0, and the names it leaves (directories, with a
// trailing '/', only when `with_directories`).
inline void expectFolderRun(const FolderCase& c, bool with_directories = false) {
  Sandbox box;
  for (const auto& [name, bytes] : c.files) box.write(name, bytes);
  Outcome r = box.run(c.args);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> after = c.after;
  std::sort(after.begin(), after.end());
  EXPECT_EQ(box.names(with_directories), after);
}

}  // namespace photonymtest

#endif
