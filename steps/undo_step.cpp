#include "steps/undo_step.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/photo_file.h"
#include "record/ignored.h"
#include "record/writer.h"
#include "steps/photonym.h"
#include "steps/rename_step.h"

namespace {

void report_problem(const UndoStep& step) {
  if (step.why == Ignored::kLineDoesNotParse) {
    print_ignored(step.why, step.record->name.c_str(), std::to_string(step.line));
  } else {
    print_ignored(step.why, step.from.c_str());
  }
}

// Whether the photo at the step's new name is the one that was renamed: its
// Exif date gives a date name of the line. Prints why not.
bool is_the_renamed_photo(const UndoStep& step, Photo& photo, std::string& stamp) {
  if (!photo.is_open()) {
    print_ignored(photo.open_error() == ENOENT ? Ignored::kNoLongerThere : Ignored::kCannotOpen, step.from.c_str());
    return false;
  }
  int status = 0;
  Ignored why = read_date_stamp(photo, stamp, status);
  if (why == Ignored::kCannotRead) {
    print_ignored(why, step.from.c_str());
    return false;
  }
  if (why != Ignored::kNone || std::find(step.stamps.begin(), step.stamps.end(), stamp) == step.stamps.end()) {
    print_ignored(Ignored::kNotThePhoto, step.from.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::vector<Record> read_records(std::span<char*> names) {
  std::vector<Record> records;
  if (names.empty()) {
    Record in{"standard input", {}};
    if (!read_whole_file(nullptr, in.text)) print_ignored(Ignored::kCannotReadRecord, in.name.c_str());
    records.push_back(std::move(in));
  }
  for (char* name : names) {
    Record record{name, {}};
    if (!read_whole_file(name, record.text)) {
      print_ignored(errno == ENOENT || errno == EACCES || errno == EISDIR ? Ignored::kCannotOpenRecord
                                                                          : Ignored::kCannotReadRecord,
                    name);
      record.text.clear();
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<Argument> undo_arguments(std::vector<UndoStep>& steps) {
  std::vector<Argument> arguments;
  arguments.reserve(steps.size());
  for (UndoStep& step : steps) arguments.push_back({step.from.data(), step.why == Ignored::kNone});
  return arguments;
}

void take_back(const UndoStep& step, Photo& photo, bool print_only, std::string& stamp) {
  if (!photo.is_photo()) {
    report_problem(step);
    return;
  }
  if (!is_the_renamed_photo(step, photo, stamp)) return;
  if (print_only) {
    write_print_only(photo.name(), step.to.c_str());
    return;
  }
  rename_and_record(photo, step.to.c_str());
}
