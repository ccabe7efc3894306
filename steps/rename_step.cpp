#include "steps/rename_step.h"

#include <cerrno>

#include "record/ignored.h"
#include "record/writer.h"
#include "steps/target_name.h"

namespace {

// The record's line, the rename and the line of its outcome, for a photo
// and for a companion alike: `rename` gives 0 or -1 with errno set, and
// `judge` what came of the failure it answered.
template <class Rename, class Judge>
bool record_the_rename(const char* from, const char* to, Rename rename, Judge judge, int& failure) {
  failure = 0;
  write_renamed(from, to);
  if (rename() == 0) return true;
  int error = errno;
  failure = error;
  if (error == EEXIST) {
    write_taken(to);
    return false;
  }
  switch (judge(error)) {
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

}  // namespace

bool rename_and_record(Photo& photo, const char* to) {
  int failure = 0;
  return record_the_rename(
      photo.name(), to, [&] { return photo.rename(to); },
      [&](int error) { return photo.outcome_of_failed_rename(to, error); }, failure);
}

bool rename_and_record(PhotoFile& file, const char* from, const char* to, int& failure) {
  return record_the_rename(
      from, to, [&] { return file.rename(from, to); },
      [&](int error) { return file.outcome_of_failed_rename(from, to, error, {}); }, failure);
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
