// Pipes between a test and a program it runs: one fed from a thread, and one
// read slowly so that the program waits in the middle of its run.
#ifndef PHOTONYM_TESTS_PIPES_H
#define PHOTONYM_TESTS_PIPES_H

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"

namespace photonymtest {

// Why a test cannot name a pipe by a path here, or null where it can: a /dev
// made by hand (a chroot, a build container) may have no /dev/fd or
// /dev/stdin, or no /proc for them to lead to.
inline const char* noNamesForDescriptors() {
  std::error_code ignored;
  namespace fs = std::filesystem;
  if (fs::is_directory("/dev/fd", ignored) && fs::exists(fs::symlink_status("/dev/stdin", ignored))) return nullptr;
  return "no /dev/fd or /dev/stdin here, by which a pipe is named (a /dev made without them, or no /proc)";
}

// Writes `bytes` into the pipe's writing end from a thread of its own, so
// that more than the pipe holds can be written, then closes that end.
inline std::thread feedPipe(int fd, std::string bytes) {
  return std::thread([fd, bytes = std::move(bytes)] {
    // A reader that stops early ends the writing with EPIPE, rather than the
    // test with SIGPIPE.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
}

// What a run that was killed part way wrote on standard output (and, with
// how.errToOut, on standard error), and how it ended.
struct KilledRun {
  std::string record;
  int status = 0;
};

// Runs photonym in `dir` into a pipe of one page that is read slowly, so that
// the run waits in the middle, and kills it once ten lines have come; then
// reads what is left in the pipe. Throws where the run ends before.
inline KilledRun runKilledPartWay(const fs::path& dir, const std::vector<std::string>& args, Launch how = {}) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  if (fcntl(fds[1], F_SETPIPE_SZ, 4096) <= 0) throw std::runtime_error("F_SETPIPE_SZ");
  how.outFd = fds[1];
  pid_t pid = spawnPhotonym(dir, args, how);
  close(fds[1]);
  KilledRun run;
  char chunk[64];
  while (std::count(run.record.begin(), run.record.end(), '\n') < 10) {
    ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n <= 0) {
      waitFor(pid);
      close(fds[0]);
      throw std::runtime_error("the run ended before its tenth line: " + run.record);
    }
    run.record.append(chunk, static_cast<std::size_t>(n));
  }
  kill(pid, SIGKILL);
  run.status = waitFor(pid);
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) run.record.append(chunk, static_cast<std::size_t>(n));
  close(fds[0]);
  return run;
}

}  // namespace photonymtest

#endif
