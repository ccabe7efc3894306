#include "steps/undo_plan.h"

#include <algorithm>
#include <string_view>

#include "platform/names.h"
#include "record/reader.h"
#include "steps/photonym.h"
#include "steps/target_name.h"

namespace {

bool is_a_refusal(const RecordLine& line) {
  return line.kind == RecordLine::Kind::kTaken || line.kind == RecordLine::Kind::kRenameError;
}

// Whether the refusal `next` is that of the file's line `line`: the name it
// found taken is the line's new name, or it is the rename error of a rename
// (-p, which changes nothing, tells taken names alone).
bool refuses(const RecordLine& line, const RecordLine& next) {
  if (next.kind == RecordLine::Kind::kTaken) return next.new_name == line.new_name;
  return line.kind == RecordLine::Kind::kRenamed;
}

UndoStep does_not_parse(std::uint32_t record, std::uint32_t line) {
  UndoStep step;
  step.why = Ignored::kLineDoesNotParse;
  step.record = record;
  step.line = line;
  return step;
}

UndoStep step_for(const RecordLine& renamed, std::uint32_t record) {
  UndoStep step;
  step.from = renamed.new_name.data();
  step.to = renamed.old_name.data();
  step.record = record;
  if (!in_one_directory(renamed.new_name, renamed.old_name)) {
    step.why = Ignored::kNotOneDirectory;
  } else if (!ends_in_jpg(step.to)) {
    step.why = Ignored::kNotJpg;
  } else if (date_name_stamp(renamed.new_name).empty() && date_name_stamp(renamed.old_name).empty()) {
    step.why = Ignored::kNoDateName;
  }
  return step;
}

}  // namespace

bool in_one_directory(std::string_view from, std::string_view to) {
  // As written: a new name keeps the old one's directory part byte for byte,
  // so a line whose parts differ (a backslash part on one side only, which
  // the system reads as part of a name in the same folder) is none of a run.
  std::size_t part = directory_part_length(to);
  if (from.substr(0, directory_part_length(from)) != to.substr(0, part)) return false;
  Place there = where_it_lies(to);
  return !there.name.empty() && there.name != "." && there.name != "..";
}

UndoPlan plan_undo(std::vector<Record>& records) {
  UndoPlan plan;
  plan.renames.assign(records.size(), 0);
  // The file's line read last, which the next line may refuse, and where it
  // stands; its step where it is a rename.
  struct Open {
    bool any = false;
    RecordLine line;
    std::uint32_t record = 0, number = 0;
    UndoStep rename;
  } open;
  auto close_open = [&] {
    if (open.any && open.line.kind == RecordLine::Kind::kRenamed) {
      ++plan.renames[open.record];
      plan.steps.push_back(open.rename);
    }
    open.any = false;
  };
  for (std::uint32_t r = 0; r < records.size(); ++r) {
    RecordReader reader(records[r].text);
    for (RecordLine line; reader.next(line);) {
      auto number = static_cast<std::uint32_t>(reader.line_number());
      if (open.any && is_a_refusal(line)) {
        // A refusal of another name than the line's: no run wrote the two,
        // and neither tells what happened.
        if (!refuses(open.line, line)) {
          plan.steps.push_back(does_not_parse(open.record, open.number));
          plan.steps.push_back(does_not_parse(r, number));
        }
        open.any = false;
        continue;
      }
      close_open();
      if (line.kind == RecordLine::Kind::kUnreadable || is_a_refusal(line)) {
        plan.steps.push_back(does_not_parse(r, number));
      } else if (line.kind == RecordLine::Kind::kRenamed || line.kind == RecordLine::Kind::kPrintOnly) {
        open = {true, line, r, number, line.kind == RecordLine::Kind::kRenamed ? step_for(line, r) : UndoStep{}};
      }
    }
  }
  close_open();
  std::reverse(plan.steps.begin(), plan.steps.end());
  return plan;
}
