// photonym: renames JPEG files after the capture date in their Exif data.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "command_line.h"
#include "ignored.h"
#include "output.h"
#include "photo_source.h"
#include "photonym.h"
#include "rename_step.h"

namespace {

constexpr const char* kVersion = PHOTONYM_VERSION;

// A build for tests reads a fixed number of photos ahead from the first one.
#ifdef PHOTONYM_READ_AHEAD_WINDOW
constexpr int kFixedWindow = PHOTONYM_READ_AHEAD_WINDOW;
#else
constexpr int kFixedWindow = 0;
#endif

}  // namespace

[[noreturn]] void help() {
  print_line("photonym -- rename .jpg using the exif date information inside the image\n");
  print_line("USAGE: photonym [-h] [-p] filename1.jpg ...\n\n");
  print_line("photonym can be used to apply consistent names to images taken with\n");
  print_line("different cameras. It is useful for sorting  and archiving digital images.\n");
  print_line("The file names are constructed such that they sort automatically in time\n");
  print_line("order in your file manager.  The date/time information is read out of\n");
  print_line("the image exif data.\n");
  print_line("\nOPTIONS:\n");
  print_line("-h this help\n");
  print_line("-p just print timestamps, do not change anything\n");
  print_line("\nThis is photonym version: %s\n", kVersion);
  finish_output();
  std::exit(0);
}

int main(int argc, char** argv) {
  prepare_standard_streams();
  prepare_arguments(argc, argv);
  if (argc <= 1) help();
  int print_only = read_options(argc, argv, help) ? 1 : 0;
  if (optind >= argc) help();

  PhotoSource photos(argv + optind, argv + argc, ends_in_jpg, print_only == 0, buf, kFixedWindow);
  int counter = 0;
  std::string stamp;
  for (; optind < argc; ++optind) {
    char* path = argv[optind];
    if (!ends_in_jpg(path)) {
      print_ignored(Ignored::kNotJpg, path);
      continue;
    }
    Photo photo = photos.open(path);
    if (get_photonym(path, stamp, photo) == 0) continue;
    rename_to_target(path, stamp, print_only, counter, photo);
  }

  delete[] buf;
  buf = nullptr;
  finish_output();
  return 0;
}
