#include "steps/rename_step.h"

#include <cerrno>

#include "record/ignored.h"
#include "record/writer.h"
#include "steps/target_name.h"

bool rename_and_record(Photo& photo, const char* to) {
  write_renamed(photo.name(), to);
  if (photo.rename(to) == 0) return true;
  int error = errno;
  if (error == EEXIST) {
    write_taken(to);
    return false;
  }
  switch (photo.outcome_of_failed_rename(to, error)) {
    case PhotoFile::Outcome::kTookEffect:
      report_took_effect(error);
      return true;
    case PhotoFile::Outcome::kUnknown:
      report_unknown_outcome(error);
      return false;
    case PhotoFile::Outcome::kRefused:
      break;
  }
  report_rename_error(error);
  return false;
}

bool rename_to_target(Photo& photo, const std::string& stamp, int print_only, int& counter) {
  char target[kNameBuffer];
  if (!build_target_name(photo.name(), stamp, counter, target)) {
    write_path_too_long(photo.name());
    return false;
  }
  // A second run over renamed photos: the photo has its name already.
  if (photo.is_named(target)) {
    print_ignored(Ignored::kAlreadyNamed, photo.name());
    return false;
  }
  if (print_only) {
    write_print_only(photo.name(), target);
    return false;
  }
  if (!rename_and_record(photo, target)) return false;
  photo.make_readable_by_all();
  return true;
}
