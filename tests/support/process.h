// Starting the built programs as a test needs them: their standard streams,
// their user, their limits and the descriptors they inherit; and waiting for
// them, with a limit.
#ifndef PHOTONYM_TESTS_PROCESS_H
#define PHOTONYM_TESTS_PROCESS_H

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/no_threads.h"

extern char** environ;

namespace photonymtest {

namespace fs = std::filesystem;

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + the signal that ended the run
};

#ifndef PHOTONYM_LAUNCHER
#define PHOTONYM_LAUNCHER ""  // what starts the tool, such as wine; nothing for a native tool
#endif

// The build of photonym that a test program runs; none for the unit tests.
#ifdef PHOTONYM_BINARY
inline const char* const kPhotonymBinary = PHOTONYM_BINARY;
#else
inline const char* const kPhotonymBinary = "";
#endif

// How the tool is started: its standard streams, its user and its limits.
struct Launch {
  std::string launcher = PHOTONYM_LAUNCHER;
  fs::path program = kPhotonymBinary;
  fs::path out = "/dev/null";
  fs::path err = "/dev/null";
  bool errToOut = false;  // standard error into standard output's file (2>&1)
  int inFd = -1;          // when set, standard input is this descriptor (else /dev/null)
  int outFd = -1;         // when set, standard output is this descriptor
  bool closeOut = false;  // standard output closed (>&-)
  uid_t uid = 0;          // run as this user unless 0
  rlim_t fileSizeLimit = RLIM_INFINITY;
  rlim_t dataLimit = RLIM_INFINITY;  // RLIMIT_DATA: the heap and the private mappings
  bool ignoreSigpipe = false;
  bool noThreads = false;  // a seccomp policy refuses to start threads
  // When set, the tool may hold this many descriptors open (RLIMIT_NOFILE),
  // and inherits all of them open but `freeDescriptors`, as from a shell or
  // a parent that leaks them.
  rlim_t openFilesLimit = 0;
  int freeDescriptors = 0;
  // Entries NAME=VALUE of the environment that replace the test's own.
  std::vector<std::string> environment = {};
};

// Leaves the process `free` descriptors below `limit`, the others held open
// across exec by /dev/null; called in the child, between fork and exec.
inline void inheritDescriptors(rlim_t limit, int free) {
  struct rlimit files {
    limit, limit
  };
  if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(124);
  // Descriptors of the test that close on exec would be free after it.
  for (int fd = 3; static_cast<rlim_t>(fd) < limit; ++fd) close(fd);
  for (;;) {
    int fd = open("/dev/null", O_RDONLY);
    if (fd < 0) _exit(124);
    if (static_cast<rlim_t>(fd) + 1 + static_cast<rlim_t>(free) >= limit) break;
  }
}

// Makes `fd` the descriptor `target` of the process, open across exec.
inline void placeAt(int fd, int target) {
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
  } else {
    dup2(fd, target);
  }
}

// The tool's environment: the test's own. A coverage build writes its
// profile where LLVM_PROFILE_FILE says; a run as another user may not reach
// that folder (a clone in a private directory), and a run under a limit of
// file size may not write it: they write theirs to /dev/null, uncounted,
// rather than say on standard error that they could not.
inline std::vector<std::string> environmentFor(const Launch& how) {
  std::vector<std::string> environment;
  auto replaced = [&how](const std::string& entry) {
    for (const std::string& own : how.environment)
      if (own.substr(0, own.find('=') + 1) == entry.substr(0, entry.find('=') + 1)) return true;
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool profile = entry.rfind("LLVM_PROFILE_FILE=", 0) == 0;
    if (profile && (how.uid != 0 || how.fileSizeLimit != RLIM_INFINITY)) entry = "LLVM_PROFILE_FILE=/dev/null";
    if (!replaced(entry)) environment.push_back(entry);
  }
  environment.insert(environment.end(), how.environment.begin(), how.environment.end());
  return environment;
}

// Starts photonym with `args` in `dir`. Everything that allocates is done
// before the fork: the child of a process with threads (a test that feeds a
// pipe) may only make system calls until it execs, or it can hang on a lock
// that another thread held at the fork.
inline pid_t spawnPhotonym(const fs::path& dir, const std::vector<std::string>& args, const Launch& how) {
  std::vector<std::string> words;
  if (!how.launcher.empty()) words.push_back(how.launcher);
  words.push_back(how.program.string());
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string dirName = dir.string(), outName = how.out.string(), errName = how.err.string();
  std::vector<std::string> environment = environmentFor(how);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (how.noThreads) noThreadsPolicy();  // made before the fork
  struct rlimit limit {
    how.fileSizeLimit, how.fileSizeLimit
  };
  struct rlimit data {
    how.dataLimit, how.dataLimit
  };

  pid_t pid = fork();
  if (pid != 0) return pid;
  int in = how.inFd >= 0 ? how.inFd : open("/dev/null", O_RDONLY);
  int out = how.outFd >= 0 ? how.outFd : open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = how.errToOut ? out : open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0 || chdir(dirName.c_str()) != 0) _exit(127);
  if (how.uid != 0 && (setgroups(0, nullptr) != 0 || setgid(how.uid) != 0 || setuid(how.uid) != 0)) _exit(126);
  placeAt(in, 0);
  placeAt(out, 1);
  placeAt(err, 2);
  if (how.closeOut) close(1);
  if (how.fileSizeLimit != RLIM_INFINITY) {
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
  }
  if (how.dataLimit != RLIM_INFINITY) setrlimit(RLIMIT_DATA, &data);
  signal(SIGPIPE, how.ignoreSigpipe ? SIG_IGN : SIG_DFL);
  if (how.openFilesLimit != 0) inheritDescriptors(how.openFilesLimit, how.freeDescriptors);
  if (how.noThreads && (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, noThreadsPolicy()) != 0))
    _exit(125);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

// Waits for the process; after `limit` it is killed, so that a run that
// hangs fails its test instead of stopping the suite.
inline int waitFor(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int wstatus = 0;
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

}  // namespace photonymtest

#endif
