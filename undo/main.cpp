// photonym-undo: gives the photos that photonym renamed their names back,
// from the records of its runs.
#include "shell/program.h"
#include "steps/undo_step.h"

namespace {

constexpr Program kUndo{
    .name = "photonym-undo",
    .help =
        "photonym-undo -- give the photos that photonym renamed their names back\n"
        "USAGE: photonym-undo [-h] [-p] [record ...]\n"
        "\n"
        "photonym-undo reads the records of photonym's runs (what photonym printed,\n"
        "kept with photonym *.jpg > record) and renames each photo back to the name\n"
        "it had, from the last line of the records to the first. Without a record\n"
        "it reads one from standard input. A file is never replaced.\n"
        "\n"
        "OPTIONS:\n"
        "-h this help\n"
        "-p just print what would be renamed back, do not change anything\n",
    .takes = Program::Takes::kRecords,
};

}  // namespace

int main(int argc, char** argv) {
  return run_program(kUndo, argc, argv, [](Run& run) {
    UndoRun undo(run.names(), run.print_only());
    PhotoSource& photos = run.photos(undo.arguments());
    for (Photo& photo : photos) undo.take_back(photo, photos);
    undo.finish();
    run.note_file_system_went_away(undo.file_system_went_away());
    return undo.status();
  });
}
