// A run of photonym-sidecars: its records read, and for each photo that they
// say was renamed, the photo's companions given its new name beside it.
#ifndef PHOTONYM_STEPS_SIDECAR_STEP_H
#define PHOTONYM_STEPS_SIDECAR_STEP_H

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "steps/file_lines.h"

class SidecarRun {
 public:
  // Reads the records named (standard input when none is): a record that
  // cannot be read gets its IGNORE line here.
  SidecarRun(std::span<char*> record_names, bool print_only);

  // For each photo's line, in the records' order, whose photo is at its new
  // name and not at its old one, renames its companions (sidecar_plan.h),
  // in the byte order of their names, as photonym renames a photo, each
  // "OLD-> NEW" line handed to the system before its rename. A photo at
  // neither name is told. With -p, writes "OLD : NEW" instead, and the
  // refusal that the run would meet, and takes the lines of photonym -p
  // too: such a photo is at its old name, and is renamed as photonym's run
  // would rename it, unless its new name is taken, by a file or by an
  // earlier line; then it stays, and so do its companions.
  void rename_companions();

  // 0, or 1 where a record could not be read.
  int status() const { return status_; }
  // The error by which a file system was seen to go away, or 0.
  int file_system_went_away() const { return gone_; }

 private:
  // The names of a folder's files and links, listed once, as the renames so
  // far (or those that -p shows) left them.
  struct Names {
    std::set<std::string, std::less<>> now;
    std::set<std::string, std::less<>> others;  // taken by what is no file or link
    std::set<std::string, std::less<>> links;   // symbolic links, as the folder was listed
    bool taken(std::string_view name) const { return now.count(name) > 0 || others.count(name) > 0; }
  };

  Names& names_in(std::string_view directory);
  void follow(const FileLine& photo);
  void leave_what_the_photo_links_to(const std::string& photo, std::vector<std::pair<std::string, std::string>>& renames);
  void rename(Names& names, std::string_view directory, const std::string& from, const std::string& to);
  bool shown(const Names& names, const std::string& from, const std::string& to, std::string_view to_name);
  bool renamed(const std::string& from, const std::string& to);
  void noted(int error);

  std::vector<Record> records_;
  std::vector<FileLine> lines_;
  bool print_only_;
  int status_ = 0;
  int gone_ = 0;
  // Every name of a photo's line, which is no companion of another photo.
  std::unordered_set<std::string_view> photos_;
  std::map<std::string, Names, std::less<>> folders_;
};

#endif
