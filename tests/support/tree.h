// What a folder holds, name by name, to compare before and after a run.
#ifndef PHOTONYM_TESTS_TREE_H
#define PHOTONYM_TESTS_TREE_H

#include <filesystem>
#include <map>
#include <string>

#include "kit/exif_builder.h"

namespace photonymtest {

namespace fs = std::filesystem;

using exiftest::readAll;

// Every name under `top` (directories end in '/'), with its bytes, or
// "-> target" for a symlink.
inline std::map<std::string, std::string> listTree(const fs::path& top) {
  std::map<std::string, std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(top)) {
    // Lexically: a symlink stands under its own name, not that of its target.
    std::string name = e.path().lexically_relative(top).string();
    if (e.is_symlink()) {
      names[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      names[name + "/"] = "";
    } else if (e.is_regular_file()) {
      names[name] = readAll(e.path());
    } else {
      names[name] = "(not a regular file)";
    }
  }
  return names;
}

}  // namespace photonymtest

#endif
