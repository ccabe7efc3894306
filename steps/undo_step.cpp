#include "steps/undo_step.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/names.h"
#include "platform/photo_file.h"
#include "readahead/read_policy.h"
#include "record/ignored.h"
#include "record/reader.h"
#include "record/writer.h"
#include "steps/photonym.h"
#include "steps/rename_step.h"
#include "steps/target_name.h"

namespace {

// Whether `stamp` is that of a date name of the step's line.
bool gives_a_date_name(const UndoStep& step, const std::string& stamp) {
  for (const char* name : {step.from, step.to}) {
    std::string_view of_name = date_name_stamp(name);
    if (!of_name.empty() && of_name == stamp) return true;
  }
  return false;
}

// Links followed in one name at most, as Linux follows them (MAXSYMLINKS):
// beyond, the open of the name fails.
constexpr int kMostLinks = 40;

// Where the symbolic link `name`, whose text is `text`, leads: a relative
// text is read from the link's own directory.
std::string led_to(std::string_view name, std::string_view text) {
  if (!text.empty() && text[0] == '/') return std::string(text);
  // A directory part ends in its separator.
  return std::string(where_it_lies(name).directory).append(text);
}

// kNone with the stamp of the photo opened at `name`, or why there is none
// (printing nothing): kNoLongerThere where nothing is there, kDanglingLink
// where a link leads to nothing (as does the end of a chain of links that
// `through_link` tells was followed), kCannotOpen, kDirectory, or a reason of
// read_date_stamp, with its status and date text.
Ignored stamp_of(Photo& photo, const char* name, bool through_link, std::string& stamp, int& status) {
  if (!photo.is_open()) {
    FileKind kind = photo.name_missing()           ? FileKind::kNothing
                    : photo.open_error() == ENOENT ? kind_of(name)
                                                   : FileKind::kUnknown;
    if (kind == FileKind::kNothing) return through_link ? Ignored::kDanglingLink : Ignored::kNoLongerThere;
    return kind == FileKind::kDanglingLink ? Ignored::kDanglingLink : Ignored::kCannotOpen;
  }
  if (!photo.regular() && kind_of(name) == FileKind::kDirectory) return Ignored::kDirectory;
  status = 0;
  return read_date_stamp(photo, stamp, status);
}

// stamp_of the file at `name`, which is not the photo at its turn.
Ignored read_aside(PhotoSource& photos, const char* name, bool through_link, std::string& stamp, int& status) {
  Photo photo = photos.aside(name);
  return stamp_of(photo, name, through_link, stamp, status);
}

}  // namespace

UndoRun::UndoRun(std::span<char*> record_names, bool print_only) : print_only_(print_only) {
  std::vector<bool> read = read_records(record_names, records_);
  if (std::find(read.begin(), read.end(), false) != read.end()) status_ = 1;
  plan_ = plan_undo(records_);
  tried_.resize(records_.size());
  for (std::size_t k = 0; k < records_.size(); ++k)
    if (read[k] && plan_.renames[k] == 0) print_ignored(Ignored::kNoRename, records_[k].name.c_str());
}

UndoRun::~UndoRun() = default;

std::vector<Argument> UndoRun::arguments() {
  std::vector<Argument> arguments;
  arguments.reserve(plan_.steps.size());
  for (const UndoStep& step : plan_.steps)
    arguments.push_back({step.from ? step.from : "", step.why == Ignored::kNone && !step.is_a_companion()});
  return arguments;
}

void UndoRun::report_problem(const UndoStep& step) {
  if (step.why == Ignored::kLineDoesNotParse) {
    print_ignored(step.why, records_[step.record].name.c_str(), std::to_string(step.line));
  } else {
    print_ignored(step.why, step.why == Ignored::kNotJpg ? step.to : step.from);
  }
}

// kNone with the stamp of the photo at `name`, or why there is none,
// printing nothing: the photo at its turn is `at_its_turn` where it is the
// one at `name`, else it is read aside. With -p, through what the earlier
// steps left.
Ignored UndoRun::stamp_at(const char* name, Photo* at_its_turn, PhotoSource& photos, std::string& stamp,
                          int& status) {
  Trace traced = trace(name);
  if (!traced.through_steps) {
    return at_its_turn ? stamp_of(*at_its_turn, name, false, stamp, status)
                       : read_aside(photos, name, false, stamp, status);
  }
  if (traced.loops) return Ignored::kCannotOpen;
  if (traced.left) {
    if (traced.left->there) stamp = traced.left->stamp;
    return traced.left->there ? Ignored::kNone : traced.followed ? Ignored::kDanglingLink : Ignored::kNoLongerThere;
  }
  return read_aside(photos, traced.end.c_str(), true, stamp, status);
}

// kNone with the photo's stamp, kNoLongerThere, or why the file at the new
// name is no photo (told here, but for kNoLongerThere).
Ignored UndoRun::what_is_at_the_new_name(const UndoStep& step, Photo& photo, PhotoSource& photos, std::string& stamp) {
  int status = 0;
  Ignored why = stamp_at(step.from, &photo, photos, stamp, status);
  if (why != Ignored::kNone && why != Ignored::kNoLongerThere) print_no_stamp(why, step.from, status, stamp);
  return why;
}

// Whether the photo of a companion's line is where it was when the
// companion was renamed, taken in the minute of its line's date names;
// tells why not.
bool UndoRun::photo_is_beside(const UndoStep& step, PhotoSource& photos) {
  const UndoStep& photo = plan_.steps[step.photo];
  const char* at = step.photo_first ? photo.from : photo.to;
  std::string stamp;
  int status = 0;
  Ignored why = stamp_at(at, nullptr, photos, stamp, status);
  if (why == Ignored::kNone && !gives_a_date_name(photo, stamp)) why = Ignored::kOtherMinute;
  if (why == Ignored::kNone) return true;
  if (why == Ignored::kNoLongerThere || why == Ignored::kOtherMinute) {
    print_ignored(why, at);
  } else {
    print_no_stamp(why, at, status, stamp);
  }
  return false;
}

// What is at `name` itself, a link as a link, as the earlier steps of -p
// left it: nothing, a directory, or a file or link to take back.
UndoRun::Entry UndoRun::entry_at(const char* name) {
  if (const Simulated* left = simulated_at(name)) return left->there ? Entry::kFile : Entry::kNothing;
  if (!link_target(name).empty()) return Entry::kFile;
  FileKind kind = kind_of(name);
  if (kind == FileKind::kNothing) return Entry::kNothing;
  return kind == FileKind::kDirectory ? Entry::kDirectory : Entry::kFile;
}

// A companion is taken back beside its photo, which its own step takes back
// after it; its bytes are not read.
void UndoRun::take_back_companion(const UndoStep& step, PhotoSource& photos) {
  Tried& tried = tried_[step.record];
  ++tried.steps;
  if (!photo_is_beside(step, photos)) return;
  Entry at_new_name = entry_at(step.from);
  if (at_new_name == Entry::kNothing) {
    if (entry_at(step.to) != Entry::kNothing) {
      print_ignored(Ignored::kNotRenamedInThatRun, step.to);
    } else {
      print_ignored(Ignored::kNoLongerThere, step.from);
      ++tried.not_there;
    }
    return;
  }
  if (at_new_name == Entry::kDirectory) {
    print_ignored(Ignored::kDirectory, step.from);
    return;
  }
  if (print_only_) {
    print_only(step, {});
    return;
  }
  PhotoFile companion;
  int failure = 0;
  if (!companion.hold_entry(step.from)) {
    failure = errno;
    print_ignored(Ignored::kNoLongerThere, step.from);
  } else {
    rename_and_record(companion, step.from, step.to, failure);
  }
  if (file_system_gone(failure) && gone_ == 0) gone_ = failure;
}

// Whether a photo of the line's date is at its old name, as when the rename
// that the line announced never happened.
bool UndoRun::still_at_its_old_name(const UndoStep& step, const Photo& at_new_name, PhotoSource& photos) {
  Trace traced = trace(step.to);
  std::string stamp;
  int status = 0;
  if (!traced.through_steps) {
    // The two names of a line lie in one directory.
    if (at_new_name.directory_missing()) return false;
    return read_aside(photos, step.to, false, stamp, status) == Ignored::kNone && gives_a_date_name(step, stamp);
  }
  if (traced.loops) return false;
  if (traced.left) return traced.left->there && gives_a_date_name(step, traced.left->stamp);
  return read_aside(photos, traced.end.c_str(), true, stamp, status) == Ignored::kNone &&
         gives_a_date_name(step, stamp);
}

// With -p, what an earlier step left at `name`, where one left anything.
const UndoRun::Simulated* UndoRun::simulated_at(const char* name) {
  if (simulated_.empty()) return nullptr;
  auto simulated = simulated_.find(keys_.key(name));
  return simulated == simulated_.end() ? nullptr : &simulated->second;
}

// With -p, where `name` leads: each symbolic link on the way, one that a
// step moved there or one that was there, is followed to its target, up to
// what a step left there or a name that no step touched and that is no
// link. The run's open follows the same links on disk.
UndoRun::Trace UndoRun::trace(const char* name) {
  Trace traced;
  // Before the first step the disk tells it all, as it does the run.
  if (simulated_.empty()) return traced;
  std::string at = name;
  for (int links = 0;; ++links) {
    std::string text;
    if (const Simulated* left = simulated_at(at.c_str())) {
      traced.through_steps = true;
      if (left->link.empty()) {
        traced.left = left;
        return traced;
      }
      text = left->link;
    } else if ((text = link_target(at.c_str())).empty()) {
      traced.end = std::move(at);
      return traced;
    }
    if (links == kMostLinks) {
      traced.loops = true;
      return traced;
    }
    traced.followed = true;
    at = led_to(at, text);
  }
}

bool UndoRun::is_taken(const char* name) {
  if (const Simulated* simulated = simulated_at(name)) return simulated->there;
  FileKind kind = kind_of(name);
  return kind != FileKind::kNothing && kind != FileKind::kUnknown;
}

// What the run would print, and what the step would leave for the next ones.
void UndoRun::print_only(const UndoStep& step, const std::string& stamp) {
  write_print_only(step.from, step.to);
  if (is_taken(step.to)) {
    write_taken(step.to);
    return;
  }
  // What moves is what stands at the new name itself: a link moves as a
  // link, and leads on from its new name where its text does.
  Simulated moved{true, stamp, {}};
  if (const Simulated* left = simulated_at(step.from)) {
    moved = *left;
  } else {
    moved.link = link_target(step.from);
  }
  simulated_[keys_.key(step.from)] = Simulated{false, {}, {}};
  simulated_[keys_.key(step.to)] = std::move(moved);
}

void UndoRun::take_back(Photo& photo, PhotoSource& photos) {
  const UndoStep& step = plan_.steps[photo.index()];
  if (step.why != Ignored::kNone) {
    report_problem(step);
    return;
  }
  if (step.is_a_companion()) {
    take_back_companion(step, photos);
    return;
  }
  Tried& tried = tried_[step.record];
  ++tried.steps;
  std::string stamp;
  Ignored at_new_name = what_is_at_the_new_name(step, photo, photos, stamp);
  if (at_new_name == Ignored::kNoLongerThere) {
    if (still_at_its_old_name(step, photo, photos)) {
      print_ignored(Ignored::kNotRenamedInThatRun, step.to);
    } else {
      print_ignored(Ignored::kNoLongerThere, step.from);
      ++tried.not_there;
    }
    return;
  }
  if (at_new_name != Ignored::kNone) return;
  if (!gives_a_date_name(step, stamp)) {
    print_ignored(Ignored::kOtherMinute, step.from);
    return;
  }
  if (print_only_) {
    print_only(step, stamp);
    return;
  }
  rename_and_record(photo, step.to);
}

void UndoRun::finish() {
  for (std::size_t k = 0; k < records_.size(); ++k)
    if (tried_[k].steps > 0 && tried_[k].not_there == tried_[k].steps)
      print_ignored(Ignored::kNamesElsewhere, records_[k].name.c_str());
}
