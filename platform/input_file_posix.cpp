// A file read to its end on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/input_file.h"

InputFile::~InputFile() {
  if (owned_) ::close(static_cast<int>(native_));
}

bool InputFile::open(const char* name) {
  int fd = name ? ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC) : 0;
  if (fd < 0) return false;
  native_ = fd;
  owned_ = name != nullptr;
  struct stat st {};
  size_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
  return true;
}

long long InputFile::read(char* into, std::size_t n) {
  for (;;) {
    ssize_t got = ::read(static_cast<int>(native_), into, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool standard_input_is_a_terminal() { return ::isatty(0) == 1; }
