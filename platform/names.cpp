#include "platform/names.h"

#include <cstring>

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
#else
constexpr std::string_view kSeparators = "/";
#endif

// Whether the system reads a name up to `c` as a directory.
bool ends_a_directory(char c) {
#ifdef _WIN32
  if (c == ':') return true;
#endif
  return kSeparators.find(c) != std::string_view::npos;
}

}  // namespace

std::size_t directory_part_length(std::string_view name) {
  std::size_t last = name.find_last_of(kSeparators);
  if (last != std::string_view::npos) return last + 1;
#ifdef _WIN32
  if (name.size() >= 2 && name[1] == ':' && is_drive_letter(name[0])) return 2;
  return 0;
#else
  last = name.rfind('\\');
  return last == std::string_view::npos ? 0 : last + 1;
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
