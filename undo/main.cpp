// photonym-undo: gives the photos that photonym renamed their names back,
// from the records of its runs.
#include <cstdlib>
#include <new>

#include "platform/input_file.h"
#include "platform/start_up.h"
#include "readahead/photo_source.h"
#include "record/writer.h"
#include "steps/photonym.h"
#include "steps/undo_step.h"

namespace {

constexpr const char* kVersion = PHOTONYM_VERSION;

// A build for tests reads a fixed number of photos ahead from the first one.
#ifdef PHOTONYM_READ_AHEAD_WINDOW
constexpr int kFixedWindow = PHOTONYM_READ_AHEAD_WINDOW;
#else
constexpr int kFixedWindow = 0;
#endif

[[noreturn]] void help() {
  write_line({"photonym-undo -- give the photos that photonym renamed their names back"});
  write_line({"USAGE: photonym-undo [-h] [-p] [record ...]\n"});
  write_line({"photonym-undo reads the records of photonym's runs (what photonym printed,"});
  write_line({"kept with photonym *.jpg > record) and renames each photo back to the name"});
  write_line({"it had, from the last line of the records to the first. Without a record"});
  write_line({"it reads one from standard input. A file is never replaced."});
  write_line({"\nOPTIONS:"});
  write_line({"-h this help"});
  write_line({"-p just print what would be renamed back, do not change anything"});
  write_line({"\nThis is photonym-undo version: ", kVersion});
  finish_output();
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) try {
  prepare_standard_streams();
  prepare_arguments(argc, argv);
  Options options = read_options(argc, argv, help);
  // Nobody is about to type a record at the terminal.
  if (options.names.empty() && standard_input_is_a_terminal()) help();

  UndoRun undo(options.names, options.print_only);
  PhotoSource photos(undo.arguments(), !options.print_only, kFixedWindow);
  for (Photo& photo : photos) undo.take_back(photo, photos);
  undo.finish();

  release_read_buffer();
  finish_output();
  return undo.status();
} catch (const std::bad_alloc&) {
  memory_ran_out();
}
