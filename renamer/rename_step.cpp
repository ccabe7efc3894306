#include "rename_step.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output.h"
#include "shown.h"
#include "target_name.h"

bool rename_and_record(Photo& photo, const char* from, const char* to) {
  print_line("%s-> %s\n", Shown(from).c_str(), Shown(to).c_str());
  // The record names the file before the file changes its name.
  hand_over_output();
  if (photo.rename(from, to) == 0) return true;
  int error = errno;
  if (error == EEXIST) {
    print_line("ERROR: file %s already exists\n", Shown(to).c_str());
    return false;
  }
  if (!photo.took_effect(from, to)) {
    errno = error;
    report_system_error("rename error");
    return false;
  }
  hand_over_output();
  std::fprintf(stderr, "WARNING: the rename took effect, though the file system answered: %s\n",
               std::strerror(error));
  return true;
}

bool rename_to_target(const char* path, const std::string& stamp, int print_only, int& counter, Photo& photo) {
  char target[kNameBuffer];
  if (!build_target_name(path, stamp, counter, target)) {
    print_line("ERROR: path too long, %s\n", Shown(path).c_str());
    return false;
  }
  if (print_only) {
    print_line("%s : %s\n", Shown(path).c_str(), Shown(target).c_str());
    return false;
  }
  if (!rename_and_record(photo, path, target)) return false;
  photo.make_readable_by_all();
  return true;
}
