// The names of a folder's files and links, listed once: what a program that
// renames a photo's companions looks through, instead of a look at every
// name a companion might have.
#ifndef PHOTONYM_PLATFORM_FOLDER_NAMES_H
#define PHOTONYM_PLATFORM_FOLDER_NAMES_H

#include <string>
#include <string_view>
#include <vector>

struct FolderNames {
  // 0, or the errno by which the folder could not be listed to its end.
  int error = 0;
  // Every entry that is a regular file or a symbolic link (to anything, or
  // to nothing), byte for byte as the folder lists it, in byte order; no
  // directory, FIFO, device or socket.
  std::vector<std::string> names;
  // Those of `names` that are symbolic links (on Windows, links and
  // junctions), in byte order.
  std::vector<std::string> links;
  // The names of its other entries (but "." and ".."), in byte order: names
  // that are taken, though not by a file or a link.
  std::vector<std::string> others;
};

// Lists the folder `directory` ("" for the current one), the directory part
// of a name as where_it_lies (names.h) gives it: on POSIX relative to the
// descriptor by which the photos in it are opened and renamed.
FolderNames names_of_files_and_links(std::string_view directory);

#endif
