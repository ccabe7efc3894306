#include "steps/sidecar_step.h"

#include <algorithm>
#include <cerrno>

#include "platform/folder_names.h"
#include "platform/names.h"
#include "platform/photo_file.h"
#include "record/ignored.h"
#include "record/writer.h"
#include "steps/photonym.h"
#include "steps/rename_step.h"
#include "steps/sidecar_plan.h"
#include "steps/target_name.h"
#include "steps/undo_plan.h"

namespace {

// Whether the line is a photo's, as photonym writes them: its old name ends
// in ".jpg", its new name is a date name, and the two lie in one directory.
bool is_a_photos_line(const FileLine& line) {
  if (line.kind == FileLine::Kind::kDoesNotParse) return false;
  return ends_in_jpg(line.old_name.data()) && !date_name_stamp(line.new_name).empty() &&
         in_one_directory(line.new_name, line.old_name);
}

}  // namespace

SidecarRun::SidecarRun(std::span<char*> record_names, bool print_only) : print_only_(print_only) {
  std::vector<bool> read = read_records(record_names, records_);
  if (std::find(read.begin(), read.end(), false) != read.end()) status_ = 1;
  for_each_file_line(records_, [this](const FileLine& line) {
    if (!is_a_photos_line(line)) return;
    photos_.insert(line.old_name);
    photos_.insert(line.new_name);
    // A real run takes the renames that took effect; -p takes -p's lines too.
    if (line.kind == FileLine::Kind::kRenamed || (print_only_ && line.kind == FileLine::Kind::kPrintOnly))
      lines_.push_back(line);
  });
}

void SidecarRun::noted(int error) {
  if (file_system_gone(error) && gone_ == 0) gone_ = error;
}

SidecarRun::Names& SidecarRun::names_in(std::string_view directory) {
  auto found = folders_.find(directory);
  if (found != folders_.end()) return found->second;
  Names& names = folders_[std::string(directory)];
  FolderNames listed = names_of_files_and_links(directory);
  names.now.insert(std::make_move_iterator(listed.names.begin()), std::make_move_iterator(listed.names.end()));
  names.others.insert(std::make_move_iterator(listed.others.begin()), std::make_move_iterator(listed.others.end()));
  names.links.insert(std::make_move_iterator(listed.links.begin()), std::make_move_iterator(listed.links.end()));
  noted(listed.error);
  return names;
}

void SidecarRun::rename_companions() {
  for (const FileLine& line : lines_) follow(line);
}

void SidecarRun::follow(const FileLine& photo) {
  Place old_place = where_it_lies(photo.old_name), new_place = where_it_lies(photo.new_name);
  std::string_view directory = old_place.directory;
  Names& names = names_in(directory);
  bool at_old = names.now.count(old_place.name) > 0, at_new = names.now.count(new_place.name) > 0;
  if (photo.kind == FileLine::Kind::kPrintOnly) {
    // As photonym's run would find it: at its old name, its new one free.
    if (!at_old || names.taken(new_place.name)) return;
    names.now.erase(names.now.find(old_place.name));
    names.now.emplace(new_place.name);
  } else if (!at_new || at_old) {
    // A folder that could not be listed shows neither name.
    if (!at_new && !at_old) print_ignored(Ignored::kNoLongerThere, photo.new_name.data());
    return;
  }
  // Every companion begins with the photo's old stem and a '.'.
  std::string start(old_place.name.substr(0, stem_length(old_place.name)));
  start += '.';
  std::vector<std::pair<std::string, std::string>> renames;
  for (auto at = names.now.lower_bound(start); at != names.now.end() && at->starts_with(start); ++at) {
    std::string from = std::string(directory).append(*at);
    if (photos_.count(from) > 0) continue;
    std::string to = companion_name(*at, old_place.name, new_place.name);
    if (!to.empty()) renames.emplace_back(std::move(from), std::string(directory).append(to));
  }
  // Where the photo lies now: -p's photo is still at its old name.
  std::string_view now = photo.kind == FileLine::Kind::kPrintOnly ? old_place.name : new_place.name;
  if (!renames.empty() && names.links.count(now) > 0)
    leave_what_the_photo_links_to(std::string(directory).append(now), renames);
  for (const auto& [from, to] : renames) rename(names, directory, from, to);
}

// A photo that is a symbolic link to a file beside it (IMG_0042.jpg to
// IMG_0042.JPEG), or to a link beside it to the photo's file, would dangle
// once that had followed it as a companion: what leads to the photo's own
// file stays.
void SidecarRun::leave_what_the_photo_links_to(const std::string& photo,
                                               std::vector<std::pair<std::string, std::string>>& renames) {
  FileIdentity target = FileIdentity::of_file(photo);
  if (!target.known()) return;
  std::erase_if(renames, [&](const auto& rename) {
    FileIdentity companion = FileIdentity::of_file(rename.first);
    return companion.known() && companion.may_be(target);
  });
}

// Renames the companion `from` to `to`, or with -p shows it, and leaves the
// folder's names as the rename left them.
void SidecarRun::rename(Names& names, std::string_view directory, const std::string& from, const std::string& to) {
  std::string_view to_name = std::string_view(to).substr(directory.size());
  if (print_only_ ? !shown(names, from, to, to_name) : !renamed(from, to)) return;
  names.now.erase(names.now.find(std::string_view(from).substr(directory.size())));
  names.now.emplace(to_name);
}

// -p: the line, and the refusal that the run would meet.
bool SidecarRun::shown(const Names& names, const std::string& from, const std::string& to, std::string_view to_name) {
  write_print_only(from.c_str(), to.c_str());
  if (!names.taken(to_name)) return true;
  write_taken(to.c_str());
  return false;
}

// Whether the companion has its new name. One gone since the folder was
// listed is passed over.
bool SidecarRun::renamed(const std::string& from, const std::string& to) {
  PhotoFile companion;
  if (!companion.hold_entry(from.c_str())) {
    noted(errno);
    return false;
  }
  int failure = 0;
  bool renamed = rename_and_record(companion, from.c_str(), to.c_str(), failure);
  noted(failure);
  return renamed;
}
