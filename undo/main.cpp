// photonym-undo: gives the photos that photonym renamed their names back,
// from the records of its runs.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_system.h"
#include "ignored.h"
#include "output.h"
#include "photo_source.h"
#include "photonym.h"
#include "rename_step.h"
#include "shown.h"
#include "undo.h"

namespace {

constexpr const char* kVersion = PHOTONYM_VERSION;

// A build for tests reads a fixed number of photos ahead from the first one.
#ifdef PHOTONYM_READ_AHEAD_WINDOW
constexpr int kFixedWindow = PHOTONYM_READ_AHEAD_WINDOW;
#else
constexpr int kFixedWindow = 0;
#endif

[[noreturn]] void help() {
  print_line("photonym-undo -- give the photos that photonym renamed their names back\n");
  print_line("USAGE: photonym-undo [-h] [-p] [record ...]\n\n");
  print_line("photonym-undo reads the records of photonym's runs (what photonym printed,\n");
  print_line("kept with photonym *.jpg > record) and renames each photo back to the name\n");
  print_line("it had, from the last line of the records to the first. Without a record\n");
  print_line("it reads one from standard input. A file is never replaced.\n");
  print_line("\nOPTIONS:\n");
  print_line("-h this help\n");
  print_line("-p just print what would be renamed back, do not change anything\n");
  print_line("\nThis is photonym-undo version: %s\n", kVersion);
  finish_output();
  std::exit(0);
}

// The records named, or standard input; one that cannot be read gets its line.
std::vector<Record> read_records(char** first, char** last) {
  std::vector<Record> records;
  if (first == last) {
    Record in{"standard input", {}};
    if (!read_whole_file(nullptr, in.text)) print_ignored(Ignored::kCannotReadRecord, in.name.c_str());
    records.push_back(std::move(in));
  }
  for (char** name = first; name != last; ++name) {
    Record record{*name, {}};
    if (!read_whole_file(*name, record.text)) {
      print_ignored(errno == ENOENT || errno == EACCES || errno == EISDIR ? Ignored::kCannotOpenRecord
                                                                          : Ignored::kCannotReadRecord,
                    *name);
      record.text.clear();
    }
    records.push_back(std::move(record));
  }
  return records;
}

void report_problem(const UndoStep& step) {
  switch (step.problem) {
    case UndoStep::Problem::kUnreadable:
      print_ignored(Ignored::kLineDoesNotParse, step.record->name.c_str(), std::to_string(step.line));
      break;
    case UndoStep::Problem::kNotOneDirectory:
      print_ignored(Ignored::kNotOneDirectory, step.from.c_str());
      break;
    case UndoStep::Problem::kNoDateName:
      print_ignored(Ignored::kNoDateName, step.from.c_str());
      break;
    case UndoStep::Problem::kNone:
      break;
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

int main(int argc, char** argv) {
  prepare_standard_streams();
  prepare_arguments(argc, argv);
  bool print_only = read_options(argc, argv, help);

  std::vector<Record> records = read_records(argv + optind, argv + argc);
  std::vector<UndoStep> steps = plan_undo(records);
  std::vector<const char*> photos_to_open;
  for (const UndoStep& step : steps)
    if (step.problem == UndoStep::Problem::kNone) photos_to_open.push_back(step.from.c_str());
  PhotoSource photos(photos_to_open, ends_in_jpg, !print_only, buf, kFixedWindow);
  std::string stamp;
  for (const UndoStep& step : steps) {
    if (step.problem != UndoStep::Problem::kNone) {
      report_problem(step);
      continue;
    }
    Photo photo = photos.open(step.from.c_str());
    if (!is_the_renamed_photo(step, photo, stamp)) continue;
    if (print_only) {
      print_line("%s : %s\n", Shown(step.from.c_str()).c_str(), Shown(step.to.c_str()).c_str());
      continue;
    }
    rename_and_record(photo, step.from.c_str(), step.to.c_str());
  }

  delete[] buf;
  buf = nullptr;
  finish_output();
  return 0;
}
