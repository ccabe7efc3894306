// photonym: renames JPEG files after the capture date in their Exif data.
#include <cstdlib>
#include <new>
#include <string>

#include "platform/start_up.h"
#include "readahead/photo_source.h"
#include "record/ignored.h"
#include "record/writer.h"
#include "steps/photonym.h"
#include "steps/rename_step.h"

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
  write_line({"photonym -- rename .jpg using the exif date information inside the image"});
  write_line({"USAGE: photonym [-h] [-p] filename1.jpg ...\n"});
  write_line({"photonym can be used to apply consistent names to images taken with"});
  write_line({"different cameras. It is useful for sorting  and archiving digital images."});
  write_line({"The file names are constructed such that they sort automatically in time"});
  write_line({"order in your file manager.  The date/time information is read out of"});
  write_line({"the image exif data."});
  write_line({"\nOPTIONS:"});
  write_line({"-h this help"});
  write_line({"-p just print timestamps, do not change anything"});
  write_line({"\nThis is photonym version: ", kVersion});
  finish_output();
  std::exit(0);
}

int main(int argc, char** argv) try {
  prepare_standard_streams();
  prepare_arguments(argc, argv);
  if (argc <= 1) help();
  Options options = read_options(argc, argv, help);
  if (options.names.empty()) help();
  int print_only = options.print_only ? 1 : 0;

  PhotoSource photos(photo_arguments(options.names), print_only == 0, kFixedWindow);
  int counter = 0;
  std::string stamp;
  for (Photo& photo : photos) {
    if (!photo.is_photo()) {
      print_ignored(Ignored::kNotJpg, photo.name());
      continue;
    }
    if (get_photonym(photo, stamp) == 0) continue;
    rename_to_target(photo, stamp, print_only, counter);
  }
  // A run during which a file system went away failed, whatever the lines
  // of its files say: the photos after that were refused or not opened.
  int gone = photos.file_system_went_away();
  if (gone != 0) report_file_system_gone(gone);

  release_read_buffer();
  finish_output();
  return gone != 0 ? 1 : 0;
} catch (const std::bad_alloc&) {
  memory_ran_out();
}
