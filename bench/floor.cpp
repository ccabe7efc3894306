// The floors that photonym is measured against, per file named on the command
// line and nothing else:
//   floor read N FILE...    open, read the first N bytes, close
//   floor rename FILE...    open, read 4 KiB, close, and rename the file with
//                           renameat2(RENAME_NOREPLACE) to a new name as long as
//                           photonym's (YYYY-MM-DD_HHMM-NNN.jpg), in its directory
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

long readFirst(const char* path, std::vector<char>& buffer) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  ssize_t got = read(fd, buffer.data(), buffer.size());
  close(fd);
  return got > 0 ? got : 0;
}

// The directory part of `path` and a name of 23 characters, numbered.
std::string newName(const char* path, int k) {
  const char* slash = std::strrchr(path, '/');
  std::string dir = slash ? std::string(path, static_cast<std::size_t>(slash - path + 1)) : "";
  char name[32];
  std::snprintf(name, sizeof name, "renamed-%011d.jpg", k);
  return dir + name;
}

}  // namespace

int main(int argc, char** argv) {
  bool rename = argc > 1 && std::strcmp(argv[1], "rename") == 0;
  bool readOnly = argc > 2 && std::strcmp(argv[1], "read") == 0;
  if (!rename && !readOnly) {
    std::fprintf(stderr, "usage: floor read BYTES FILE... | floor rename FILE...\n");
    return 2;
  }
  int first = rename ? 2 : 3;
  std::vector<char> buffer(rename ? 4096 : std::strtoul(argv[2], nullptr, 10));
  long total = 0;
  for (int k = first; k < argc; ++k) {
    total += readFirst(argv[k], buffer);
    if (rename) {
      std::string to = newName(argv[k], k);
      if (renameat2(AT_FDCWD, argv[k], AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) std::perror("renameat2");
    }
  }
  std::printf("%ld\n", total);
  return 0;
}
