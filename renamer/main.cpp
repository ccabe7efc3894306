// photonym: renames JPEG files after the capture date in their Exif data.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "photonym.h"

namespace {

constexpr const char* kVersion = "1.1";

// glibc's getopt reorders the arguments unless the option string starts with
// '+'; the file names must stay where they are, and "a.jpg -p" names two files.
#ifdef __GLIBC__
constexpr const char* kOptions = "+hp";
#else
constexpr const char* kOptions = "hp";
#endif

}  // namespace

[[noreturn]] void help() {
  std::puts("photonym -- rename .jpg using the exif date information inside the image");
  std::puts("USAGE: photonym [-h] [-p] filename1.jpg ...\n");
  std::puts("photonym can be used to apply consistent names to images taken with");
  std::puts("different cameras. It is useful for sorting  and archiving digital images.");
  std::puts("The file names are constructed such that they sort automatically in time");
  std::puts("order in your file manager.  The date/time information is read out of");
  std::puts("the image exif data.");
  std::puts("\nOPTIONS:");
  std::puts("-h this help");
  std::puts("-p just print timestamps, do not change anything");
  std::printf("\nThis is photonym version: %s\n", kVersion);
  std::exit(0);
}

int main(int argc, char** argv) {
  opterr = 0;
  if (argc <= 1) help();

  int print_only = 0;
  for (int option; (option = getopt(argc, argv, kOptions)) != -1;) {
    switch (option) {
      case 'h':
        help();
      case 'p':
        print_only = 1;
        break;
      default:
        std::fputs("ERROR: No such option. -h for help.\n", stderr);
        std::exit(1);
    }
  }
  if (optind >= argc) help();

  int counter = 0;
  std::string stamp;
  for (; optind < argc; ++optind) {
    char* path = argv[optind];
    if (!ends_in_jpg(path)) {
      std::printf("IGNORE: not .jpg, %s\n", path);
      continue;
    }
    FileId id;
    if (get_photonym(path, stamp, &id) == 0) continue;
    rename_to_target(path, stamp, print_only, counter, id);
  }

  delete[] buf;
  buf = nullptr;
  return 0;
}
