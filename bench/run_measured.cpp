// Runs a command and prints, on standard error, its wall-clock seconds, its
// peak resident set in KiB and the bytes it read (rchar), as three numbers.
// A small process of its own, so that the peak RSS is the command's and not
// that of whatever started the measurement.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

long long bytesRead() {
  // Reaped children's reads count toward this process's rchar.
  FILE* io = std::fopen("/proc/self/io", "r");
  long long value = 0;
  char key[64];
  long long v;
  while (io && std::fscanf(io, "%63s %lld", key, &v) == 2) {
    if (std::strcmp(key, "rchar:") == 0) value = v;
  }
  if (io) std::fclose(io);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: run_measured COMMAND [ARGUMENT ...]\n");
    return 2;
  }
  long long before = bytesRead();
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "%.6f %ld %lld\n", seconds, usage.ru_maxrss, bytesRead() - before);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
