#include "steps/undo_plan.h"

#include <string_view>

#include "platform/names.h"
#include "record/reader.h"
#include "steps/target_name.h"

namespace {

// A line of the records, with where it stands.
struct Line {
  RecordLine read;
  const Record* record;
  std::size_t number;
};

std::vector<Line> read_lines(const std::vector<Record>& records) {
  std::vector<Line> lines;
  for (const Record& record : records) {
    std::string_view text = record.text;
    for (std::size_t number = 1; !text.empty(); ++number) {
      std::size_t end = text.find('\n');
      Line line{{}, &record, number};
      if (end != std::string_view::npos) line.read = read_record_line(text.substr(0, end));
      lines.push_back(std::move(line));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
  }
  return lines;
}

// Whether `next` tells that the rename of `renamed` did not happen.
bool refuses(const RecordLine& renamed, const RecordLine& next) {
  return (next.kind == RecordLine::Kind::kTaken && next.new_name == renamed.new_name) ||
         next.kind == RecordLine::Kind::kRenameError;
}

UndoStep step_for(const RecordLine& renamed) {
  UndoStep step;
  step.from = renamed.new_name;
  step.to = renamed.old_name;
  if (!in_one_directory(step.from, step.to)) {
    step.why = Ignored::kNotOneDirectory;
    return step;
  }
  for (const std::string* name : {&step.from, &step.to}) {
    std::string_view stamp = date_name_stamp(*name);
    if (!stamp.empty()) step.stamps.emplace_back(stamp);
  }
  if (step.stamps.empty()) step.why = Ignored::kNoDateName;
  return step;
}

}  // namespace

bool in_one_directory(std::string_view from, std::string_view to) {
  Place there = where_it_lies(to);
  return where_it_lies(from).directory == there.directory && !there.name.empty() && there.name != "." &&
         there.name != "..";
}

std::vector<UndoStep> plan_undo(const std::vector<Record>& records) {
  std::vector<Line> lines = read_lines(records);
  std::vector<UndoStep> steps;
  for (std::size_t k = lines.size(); k-- > 0;) {
    const Line& line = lines[k];
    if (line.read.kind == RecordLine::Kind::kUnreadable) {
      UndoStep step;
      step.why = Ignored::kLineDoesNotParse;
      step.record = line.record;
      step.line = line.number;
      steps.push_back(std::move(step));
      continue;
    }
    if (line.read.kind != RecordLine::Kind::kRenamed) continue;
    if (k + 1 < lines.size() && refuses(line.read, lines[k + 1].read)) continue;
    steps.push_back(step_for(line.read));
  }
  return steps;
}
