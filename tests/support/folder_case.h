// A table row for the end-to-end tests that run photonym over a folder: the
// files made in it, the arguments, what the run must print, and what the
// folder must hold afterwards.
#ifndef PHOTONYM_TESTS_FOLDER_CASE_H
#define PHOTONYM_TESTS_FOLDER_CASE_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/sandbox.h"

namespace photonymtest {

struct FolderCase {
  const char* name;
  std::map<std::string, std::string> files;  // made in the folder
  std::vector<std::string> args;
  std::string out;
  // Every name in the folder afterwards, as Sandbox::listing gives it: with
  // its bytes, "-> target" for a symlink, and "" for a directory ("d/").
  std::map<std::string, std::string> after;
  // What more to make before the run, beside `files`: symlinks, FIFOs.
  std::function<void(const Sandbox&)> make = {};
};

inline void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// Runs the case in `box`: its lines on standard output, nothing on standard
// error, status 0, and the folder afterwards.
inline void expectFolderRun(const FolderCase& c, const Sandbox& box) {
  for (const auto& [name, bytes] : c.files) box.write(name, bytes);
  if (c.make) c.make(box);
  Outcome r = box.run(c.args);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.listing(), c.after);
}

// The same in a fresh sandbox.
inline void expectFolderRun(const FolderCase& c) {
  Sandbox box;
  expectFolderRun(c, box);
}

}  // namespace photonymtest

#endif
