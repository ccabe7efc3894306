// The start-up of the process on POSIX systems, where the shell has expanded
// the wildcards and the console needs nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/start_up.h"
#include "start_up_ending.h"

void prepare_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free descriptor, which is this one.
    (void)::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
  }
}

void prepare_arguments(int&, char**&) {}

int output_error(int error) { return error; }

void end_the_process_at_once(int status) { std::_Exit(status); }
