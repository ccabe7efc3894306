#include "platform/names.h"

#include <cstring>

namespace {

#ifdef _WIN32
bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
#else
bool is_separator(char c) { return c == '/'; }
#endif

// On POSIX a name without '/' has a directory part up to its last backslash
// all the same (see directory_part_length).
bool is_backslash(char c) { return c == '\\'; }

// Whether the system reads a name up to `c` as a directory.
bool ends_a_directory(char c) {
#ifdef _WIN32
  if (c == ':') return true;
#endif
  return is_separator(c);
}

// The length of `name` up to and with its last byte that `wanted` takes; 0
// where it takes none.
template <typename Wanted>
std::size_t up_to_last(std::string_view name, Wanted wanted) {
  for (std::size_t end = name.size(); end > 0; --end)
    if (wanted(name[end - 1])) return end;
  return 0;
}

}  // namespace

std::size_t directory_part_length(std::string_view name) {
  if (std::size_t length = up_to_last(name, is_separator)) return length;
#ifdef _WIN32
  if (name.size() >= 2 && name[1] == ':' && is_drive_letter(name[0])) return 2;
  return 0;
#else
  return up_to_last(name, is_backslash);
#endif
}

Place where_it_lies(std::string_view name) {
  std::size_t directory = directory_part_length(name);
  if (directory == 0 || !ends_a_directory(name[directory - 1])) return {{}, name};
  return {name.substr(0, directory), name.substr(directory)};
}

bool is_path_byte(unsigned char byte) {
#ifdef _WIN32
  return byte != 0 && std::strchr("/\\:*?\"<>|", byte) != nullptr;
#else
  return byte == '/';
#endif
}

bool may_stand_in_a_file_name(unsigned char byte) {
  char c = static_cast<char>(byte);
  return !is_path_byte(byte) && !is_separator(c) && !is_backslash(c);
}
