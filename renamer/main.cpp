// photonym: renames JPEG files after the capture date in their Exif data.
#include <string>

#include "record/ignored.h"
#include "shell/program.h"
#include "steps/photonym.h"
#include "steps/rename_step.h"

namespace {

// Takes the date stamp of each photo named on the command line and hands it to the rename step; a
// name that is no photo, or a photo without a stamp, is skipped and the loop goes on.
constexpr Program kPhotonym{
    .name = "photonym",
    .help =
        "photonym -- rename .jpg using the exif date information inside the image\n"
        "USAGE: photonym [-h] [-p] filename1.jpg ...\n"
        "\n"
        "photonym can be used to apply consistent names to images taken with\n"
        "different cameras. It is useful for sorting  and archiving digital images.\n"
        "The file names are constructed such that they sort automatically in time\n"
        "order in your file manager.  The date/time information is read out of\n"
        "the image exif data.\n"
        "\n"
        "OPTIONS:\n"
        "-h this help\n"
        "-p just print timestamps, do not change anything\n",
    .takes = Program::Takes::kPhotos,
};

}  // namespace

int main(int argc, char** argv) {
  return run_program(kPhotonym, argc, argv, [](Run& run) {
    int print_only = run.print_only() ? 1 : 0;
    // Declared outside the loop, so it is not reset between photos.
    int counter = 0;
    std::string stamp;
    for (Photo& photo : run.photos(photo_arguments(run.names()))) {
      if (!photo.is_photo()) {
        print_ignored(Ignored::kNotJpg, photo.name());
        continue;
      }
      // Must come before the rename: `stamp` is shared by all turns of the loop and could still
      // hold an earlier photo's text.
      if (get_photonym(photo, stamp) == 0) continue;
      rename_to_target(photo, stamp, print_only, counter);
    }
    // Skipped arguments do not change this result, even when none could be renamed.
    return 0;
  });
}
