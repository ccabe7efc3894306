// The floor that photonym is measured against: for every file named on the
// command line, open it, read its first 300000 bytes, and close it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  std::vector<char> buffer(300000);
  long total = 0;
  for (int k = 1; k < argc; ++k) {
    int fd = open(argv[k], O_RDONLY);
    if (fd < 0) continue;
    ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got > 0) total += got;
    close(fd);
  }
  std::printf("%ld\n", total);
  return 0;
}
