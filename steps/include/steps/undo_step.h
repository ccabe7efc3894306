// A run of photonym-undo: its records read and planned, each step taken back
// with the photo at the step's new name, and what the run found told.
#ifndef PHOTONYM_STEPS_UNDO_STEP_H
#define PHOTONYM_STEPS_UNDO_STEP_H

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/photo_file.h"
#include "readahead/photo_source.h"
#include "steps/undo_plan.h"

class UndoRun {
 public:
  // Reads the records named (standard input when none is) and plans their
  // undo: a record that cannot be read, or that names no rename that took
  // effect, gets its IGNORE line here.
  UndoRun(std::span<char*> record_names, bool print_only);
  ~UndoRun();
  UndoRun(const UndoRun&) = delete;
  UndoRun& operator=(const UndoRun&) = delete;

  // The arguments of the run, for its photo source: the new name of each
  // step, a photo where the step has a rename to take back.
  std::vector<Argument> arguments();

  // Takes back the step of the argument `photo`, the file at its new name,
  // handed over by `photos` (which reads any other file the step looks at):
  // tells why not, where the line cannot be taken back, nothing is there, or
  // the file there is not a photo taken in the minute of the line's date
  // names; else writes "NEW : OLD" with -p (and the refusal that the run
  // would meet), or renames it back. A companion's step (not opened by the
  // source) is taken back where its photo is where it was then.
  void take_back(Photo& photo, PhotoSource& photos);

  // After the last step: for a record none of whose names was there, a line
  // that says that names are relative to the folder photonym ran in.
  void finish();

  // 0, or 1 where a record could not be read.
  int status() const { return status_; }
  // The error by which a file system was seen to go away in the rename of a
  // companion, which is no photo of the run's source; 0 where none was.
  int file_system_went_away() const { return gone_; }

 private:
  // With -p, what an earlier step left at a name: nothing, the photo it
  // moved there (with its stamp), or the symbolic link it moved there.
  struct Simulated {
    bool there;
    std::string stamp;  // of the photo a step moved there
    std::string link;   // the text of the link a step moved there, if it was one
  };
  // With -p, where a name leads through symbolic links, as the earlier
  // steps left them and the names they did not touch.
  struct Trace {
    bool through_steps = false;       // a step left something on the way
    const Simulated* left = nullptr;  // at its end, what a step left there
    bool followed = false;            // a link was followed
    bool loops = false;               // more links than the system follows
    std::string end;                  // else the name on disk it ends at
  };
  struct Tried {
    std::size_t steps = 0;
    std::size_t not_there = 0;
  };

  enum class Entry { kNothing, kDirectory, kFile };

  void report_problem(const UndoStep& step);
  Ignored stamp_at(const char* name, Photo* at_its_turn, PhotoSource& photos, std::string& stamp, int& status);
  bool photo_is_beside(const UndoStep& step, PhotoSource& photos);
  Entry entry_at(const char* name);
  void take_back_companion(const UndoStep& step, PhotoSource& photos);
  Ignored what_is_at_the_new_name(const UndoStep& step, Photo& photo, PhotoSource& photos, std::string& stamp);
  bool still_at_its_old_name(const UndoStep& step, const Photo& at_new_name, PhotoSource& photos);
  bool is_taken(const char* name);
  const Simulated* simulated_at(const char* name);
  Trace trace(const char* name);
  void print_only(const UndoStep& step, const std::string& stamp);

  std::vector<Record> records_;
  UndoPlan plan_;
  bool print_only_;
  int status_ = 0;
  int gone_ = 0;
  std::vector<Tried> tried_;
  // With -p, what the steps so far would have done: the names they freed and
  // took, and the stamp of the photo each took, by the key of each name.
  std::unordered_map<std::string, Simulated> simulated_;
  EntryKeys keys_;
};

#endif
