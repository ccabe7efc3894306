#include "steps/undo_step.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/names.h"
#include "platform/photo_file.h"
#include "record/ignored.h"
#include "record/reader.h"
#include "record/writer.h"
#include "steps/photonym.h"
#include "steps/read_policy.h"
#include "steps/rename_step.h"
#include "steps/target_name.h"

namespace {

// The longest argument a system hands a program: Linux takes up to 128 KiB
// an argument, macOS up to 1 MiB for all of them.
constexpr std::size_t kLongestArgument = 1024 * 1024;

// No line of a record is longer: a date text of the whole read limit and the
// longest argument, both quoted, each byte written as \ooo.
constexpr std::size_t kLongestLine = 4 * (kReadLimit + kLongestArgument) + 1024;

Ignored ignored_for(RecordText read) {
  switch (read) {
    case RecordText::kCannotOpen:
      return Ignored::kCannotOpenRecord;
    case RecordText::kNotARecord:
      return Ignored::kNotARecord;
    default:
      return Ignored::kCannotReadRecord;
  }
}

// Whether `stamp` is that of a date name of the step's line.
bool gives_a_date_name(const UndoStep& step, const std::string& stamp) {
  for (const char* name : {step.from, step.to}) {
    std::string_view of_name = date_name_stamp(name);
    if (!of_name.empty() && of_name == stamp) return true;
  }
  return false;
}

}  // namespace

UndoRun::UndoRun(std::span<char*> record_names, bool print_only) : print_only_(print_only) {
  std::vector<const char*> names(record_names.begin(), record_names.end());
  if (names.empty()) names.push_back(nullptr);
  std::vector<bool> read(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    Record& record = records_.emplace_back(Record{names[k] ? names[k] : "standard input", {}});
    RecordText outcome = read_record(names[k], kLongestLine, record.text);
    read[k] = outcome == RecordText::kRead;
    if (read[k]) continue;
    print_ignored(ignored_for(outcome), record.name.c_str());
    std::string().swap(record.text);
    status_ = 1;
  }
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
    arguments.push_back({step.from ? step.from : "", step.why == Ignored::kNone});
  return arguments;
}

void UndoRun::report_problem(const UndoStep& step) {
  if (step.why == Ignored::kLineDoesNotParse) {
    print_ignored(step.why, records_[step.record].name.c_str(), std::to_string(step.line));
  } else {
    print_ignored(step.why, step.why == Ignored::kNotJpg ? step.to : step.from);
  }
}

// kNone with the photo's stamp, kNoLongerThere, or why the file at the new
// name is no photo (told here, but for kNoLongerThere).
Ignored UndoRun::what_is_at_the_new_name(const UndoStep& step, Photo& photo, std::string& stamp) {
  if (const Simulated* simulated = simulated_at(step.from)) {
    if (!simulated->there) return Ignored::kNoLongerThere;
    stamp = simulated->stamp;
    return Ignored::kNone;
  }
  if (const Simulated* target = simulated_through_link(step.from)) {
    if (!target->there) {
      print_ignored(Ignored::kDanglingLink, step.from);
      return Ignored::kDanglingLink;
    }
    stamp = target->stamp;
    return Ignored::kNone;
  }
  Ignored why = Ignored::kNone;
  if (!photo.is_open()) {
    FileKind kind = photo.name_missing()           ? FileKind::kNothing
                    : photo.open_error() == ENOENT ? kind_of(step.from)
                                                   : FileKind::kUnknown;
    why = kind == FileKind::kNothing        ? Ignored::kNoLongerThere
          : kind == FileKind::kDanglingLink ? Ignored::kDanglingLink
                                            : Ignored::kCannotOpen;
  } else if (!photo.regular() && kind_of(step.from) == FileKind::kDirectory) {
    why = Ignored::kDirectory;
  }
  if (why == Ignored::kNoLongerThere) return why;
  if (why != Ignored::kNone) {
    print_ignored(why, step.from);
    return why;
  }
  int status = 0;
  why = read_date_stamp(photo, stamp, status);
  if (why != Ignored::kNone) print_no_stamp(why, step.from, status, stamp);
  return why;
}

// Whether a photo of the line's date is at its old name, as when the rename
// that the line announced never happened.
bool UndoRun::still_at_its_old_name(const UndoStep& step, const Photo& at_new_name) {
  if (const Simulated* simulated = simulated_at(step.to))
    return simulated->there && gives_a_date_name(step, simulated->stamp);
  // The two names of a line lie in one directory.
  if (at_new_name.directory_missing()) return false;
  // Read into a buffer of its own: the photo source's holds the next photos.
  if (old_name_buffer_.empty()) old_name_buffer_.resize(kReadLimit);
  PhotoSource there({{step.to, true}}, false, old_name_buffer_);
  Photo photo = there.next();
  std::string stamp;
  int status = 0;
  return read_date_stamp(photo, stamp, status) == Ignored::kNone && gives_a_date_name(step, stamp);
}

// With -p, what an earlier step left at `name`, where one left anything.
const UndoRun::Simulated* UndoRun::simulated_at(const char* name) {
  if (simulated_.empty()) return nullptr;
  auto simulated = simulated_.find(keys_.key(name));
  return simulated == simulated_.end() ? nullptr : &simulated->second;
}

// With -p, what an earlier step left at the name that the symbolic link
// `name` leads to, where one left anything there: the link then leads to
// the photo it moved there, or to nothing.
const UndoRun::Simulated* UndoRun::simulated_through_link(const char* name) {
  if (simulated_.empty()) return nullptr;
  std::string target = link_target(name);
  if (target.empty()) return nullptr;
  // A directory part ends in its separator.
  if (target[0] != '/') target.insert(0, where_it_lies(name).directory);
  return simulated_at(target.c_str());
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
  simulated_[keys_.key(step.from)] = Simulated{false, {}};
  simulated_[keys_.key(step.to)] = Simulated{true, stamp};
}

void UndoRun::take_back(Photo& photo) {
  const UndoStep& step = plan_.steps[photo.index()];
  if (step.why != Ignored::kNone) {
    report_problem(step);
    return;
  }
  Tried& tried = tried_[step.record];
  ++tried.steps;
  std::string stamp;
  Ignored at_new_name = what_is_at_the_new_name(step, photo, stamp);
  if (at_new_name == Ignored::kNoLongerThere) {
    if (still_at_its_old_name(step, photo)) {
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
