// photonym-sidecars: gives the RAW files and sidecars beside the photos that
// photonym renamed the new names of their photos, from the records of its
// runs.
#include "shell/program.h"
#include "steps/sidecar_step.h"

namespace {

// With kRecords, a run without names goes ahead and reads standard input, and shows this help only
// when that is a terminal. The help must end in a newline, since show_help adds a blank line and
// the version right after it.
constexpr Program kSidecars{
    .name = "photonym-sidecars",
    .help =
        "photonym-sidecars -- give RAW files and sidecars the new names of their photos\n"
        "USAGE: photonym-sidecars [-h] [-p] [record ...]\n"
        "\n"
        "photonym-sidecars reads the records of photonym's runs (what photonym\n"
        "printed, kept with photonym *.JPG > record) and renames, beside each photo\n"
        "that was renamed, every file whose name begins with the photo's old name\n"
        "without its ending and a dot: IMG_0042.CR2 and IMG_0042.xmp follow\n"
        "IMG_0042.JPG to 2013-05-12_1422-042.CR2 and 2013-05-12_1422-042.xmp, and\n"
        "IMG_0042.JPG.xmp becomes 2013-05-12_1422-042.jpg.xmp. Letter case counts.\n"
        "Without a record it reads one from standard input. A file is never\n"
        "replaced. What it prints is a record too, which photonym-undo takes\n"
        "back together with photonym's.\n"
        "\n"
        "OPTIONS:\n"
        "-h this help\n"
        "-p just print what would be renamed, do not change anything\n",
    .takes = Program::Takes::kRecords,
};

}  // namespace

int main(int argc, char** argv) {
  // The lambda must capture nothing, because Job is a plain function pointer.
  return run_program(kSidecars, argc, argv, [](Run& run) {
    SidecarRun sidecars(run.names(), run.print_only());
    sidecars.rename_companions();
    // This job never calls run.photos(), so the shell learns of a lost file system only from this
    // call, made once the renames are done. A 0 changes nothing; any other value makes the run end
    // with status 1, whatever status() returns.
    run.note_file_system_went_away(sidecars.file_system_went_away());
    return sidecars.status();
  });
}
