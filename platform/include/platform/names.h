// File names as photonym reads them: the one rule for the directory part of
// a name, and the bytes that a name cannot hold without meaning more.
#ifndef PHOTONYM_PLATFORM_NAMES_H
#define PHOTONYM_PLATFORM_NAMES_H

#include <cstddef>
#include <string_view>

// The length of the directory part of `name`, up to and including the byte
// that ends it; 0 when it has none. A new name keeps the directory part of
// the old one, and two names lie in one directory when their directory parts
// are the same.
//
// POSIX: up to the last '/'; in a name without '/', up to the last backslash,
// so that "back\slash.jpg" keeps "back\". The system reads that backslash as
// part of the file's own name, in the current directory (see where_it_lies).
// Windows: up to the last '/' or '\', whichever comes later; in a name
// without either, the drive of a drive-relative name ("Z:IMG_0042.JPG"
// keeps "Z:").
std::size_t directory_part_length(std::string_view name);

// Where the system finds the file `name`: the directory to open (empty for
// the current one) and the name of the file in it. It splits the name at its
// directory part where the system reads that part as a directory, and
// leaves it whole otherwise (a POSIX name whose directory part ends in a
// backslash).
struct Place {
  std::string_view directory;
  std::string_view name;
};
Place where_it_lies(std::string_view name);

// The bytes that the system reads as part of a path ('/' on POSIX; also '\',
// ':' and the other bytes that Windows refuses in a name).
bool is_path_byte(unsigned char byte);

// Whether `byte` may stand in the last component of a name that photonym
// makes: it is no path byte, and none at which directory_part_length may end
// a directory part (a backslash, on POSIX too), so that the new name keeps
// the directory part of the old one. A date text brings no other byte into
// a new file name.
bool may_stand_in_a_file_name(unsigned char byte);

#endif
