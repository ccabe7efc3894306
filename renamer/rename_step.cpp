#include "rename_step.h"

#include <cerrno>

#include "file_system.h"
#include "output.h"
#include "shown.h"
#include "target_name.h"

namespace {

// Tells an existing target from any other failure of the rename. The name is
// tested only once the rename has failed, and gives the line that a test made
// before the rename would have given.
void report_rename_failure(const char* target) {
  int error = errno;
  if (name_exists(target)) {
    print_line("ERROR: file %s already exists\n", Shown(target).c_str());
    return;
  }
  errno = error;
  report_system_error("rename error");
}

}  // namespace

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
  print_line("%s-> %s\n", Shown(path).c_str(), Shown(target).c_str());
  // The record names the file before the file changes its name.
  hand_over_output();
  if (photo.rename(path, target) != 0) {
    report_rename_failure(target);
    return false;
  }
  photo.make_readable_by_all();
  return true;
}
