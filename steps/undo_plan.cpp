#include "steps/undo_plan.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "platform/names.h"
#include "steps/photonym.h"
#include "steps/sidecar_plan.h"
#include "steps/target_name.h"

namespace {

UndoStep does_not_parse(const FileLine& line) {
  UndoStep step;
  step.why = Ignored::kLineDoesNotParse;
  step.record = line.record;
  step.line = line.number;
  return step;
}

UndoStep step_for(const FileLine& renamed) {
  UndoStep step;
  step.from = renamed.new_name.data();
  step.to = renamed.old_name.data();
  step.record = renamed.record;
  if (!in_one_directory(renamed.new_name, renamed.old_name)) {
    step.why = Ignored::kNotOneDirectory;
  } else if (!ends_in_jpg(step.to)) {
    step.why = Ignored::kNotJpg;
  } else if (date_name_stamp(renamed.new_name).empty() && date_name_stamp(renamed.old_name).empty()) {
    step.why = Ignored::kNoDateName;
  }
  return step;
}

// The photos' lines among the steps, by the names a companion's new name
// begins with (a photo's new name, and its stem), each with the step's place.
class PhotoLines {
 public:
  explicit PhotoLines(const std::vector<UndoStep>& steps) : steps_(steps) {
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const UndoStep& step = steps[k];
      if (step.why != Ignored::kNone) continue;
      std::string_view new_name = step.from;
      by_start_[new_name].push_back(k);
      by_start_[new_name.substr(0, stem_length(new_name))].push_back(k);
    }
  }

  // The place of the photo's step that the step at `at` is a companion's
  // of: the nearest before it, else the nearest after it; steps.size()
  // where none is.
  std::size_t photo_of(std::size_t at) const {
    const UndoStep& step = steps_[at];
    std::string_view from = step.from, to = step.to;
    std::size_t before = kNone, after = kNone;
    for (std::size_t dot = from.find('.', directory_part_length(from)); dot != std::string_view::npos;
         dot = from.find('.', dot + 1)) {
      auto found = by_start_.find(from.substr(0, dot));
      if (found == by_start_.end()) continue;
      for (std::size_t k : found->second) {
        if (companion_name(to, steps_[k].to, steps_[k].from) != from) continue;
        if (k < at && (before == kNone || k > before)) before = k;
        if (k > at && (after == kNone || k < after)) after = k;
      }
    }
    return before != kNone ? before : after != kNone ? after : steps_.size();
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const std::vector<UndoStep>& steps_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_start_;
};

// Where a line refused as no photo's is a companion's, it is that photo's
// companion; else a line in a companion's form is one alone.
bool may_be_a_companion(const UndoStep& step) {
  return step.why == Ignored::kNotJpg || step.why == Ignored::kNoDateName;
}

void pair_companions(std::vector<UndoStep>& steps) {
  // Records of photos alone need no index of their lines.
  if (std::none_of(steps.begin(), steps.end(), may_be_a_companion)) return;
  PhotoLines photos(steps);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    UndoStep& step = steps[k];
    if (!may_be_a_companion(step)) continue;
    std::size_t photo = photos.photo_of(k);
    if (photo == steps.size()) {
      if (step.why == Ignored::kNotJpg && has_a_companions_form(step.to, step.from)) step.why = Ignored::kSidecarAlone;
      continue;
    }
    step.why = Ignored::kNone;
    // Its place once the steps run from the last to the first.
    step.photo = static_cast<std::uint32_t>(steps.size() - 1 - photo);
    step.photo_first = photo < k;
  }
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
  for_each_file_line(records, [&plan](const FileLine& line) {
    if (line.kind == FileLine::Kind::kDoesNotParse) {
      plan.steps.push_back(does_not_parse(line));
    } else if (line.kind == FileLine::Kind::kRenamed) {
      ++plan.renames[line.record];
      plan.steps.push_back(step_for(line));
    }
  });
  // In the records' order, the photos' lines before a companion's are the
  // earlier ones.
  pair_companions(plan.steps);
  std::reverse(plan.steps.begin(), plan.steps.end());
  return plan;
}
