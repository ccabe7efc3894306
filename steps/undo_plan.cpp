#include "steps/undo_plan.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/names.h"
#include "record/reader.h"
#include "steps/photonym.h"
#include "steps/target_name.h"

namespace {

// Whether `next` tells that the rename of `renamed` did not happen.
bool refuses(std::string_view renamed, const RecordLine& next) {
  return (next.kind == RecordLine::Kind::kTaken && next.new_name == renamed) ||
         next.kind == RecordLine::Kind::kRenameError;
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
  // The rename of the last line that named one, which the next line may refuse.
  std::optional<UndoStep> pending;
  std::string_view pending_new_name;
  auto take_pending = [&] {
    if (!pending) return;
    ++plan.renames[pending->record];
    plan.steps.push_back(*pending);
    pending.reset();
  };
  for (std::uint32_t r = 0; r < records.size(); ++r) {
    RecordReader reader(records[r].text);
    for (RecordLine line; reader.next(line);) {
      if (pending && refuses(pending_new_name, line)) pending.reset();
      take_pending();
      if (line.kind == RecordLine::Kind::kUnreadable) {
        UndoStep step;
        step.why = Ignored::kLineDoesNotParse;
        step.record = r;
        step.line = static_cast<std::uint32_t>(reader.line_number());
        plan.steps.push_back(step);
      } else if (line.kind == RecordLine::Kind::kRenamed) {
        pending = step_for(line, r);
        pending_new_name = line.new_name;
      }
    }
  }
  take_pending();
  std::reverse(plan.steps.begin(), plan.steps.end());
  return plan;
}
