// A fresh temporary directory in which the built photonym runs, with helpers
// to make files, run the tool and look at the names and modes afterwards.
#ifndef PHOTONYM_TESTS_SANDBOX_H
#define PHOTONYM_TESTS_SANDBOX_H

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kit/exif_builder.h"

extern char** environ;

namespace photonymtest {

namespace fs = std::filesystem;

using exiftest::readAll;

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + the signal that ended the run
};

#ifndef PHOTONYM_LAUNCHER
#define PHOTONYM_LAUNCHER ""  // what starts the tool, such as wine; nothing for a native tool
#endif

// How the tool is started: its standard streams, its user and its limits.
struct Launch {
  std::string launcher = PHOTONYM_LAUNCHER;
  fs::path program = PHOTONYM_BINARY;
  fs::path out = "/dev/null";
  fs::path err = "/dev/null";
  bool errToOut = false;  // standard error into standard output's file (2>&1)
  int inFd = -1;          // when set, standard input is this descriptor (else /dev/null)
  int outFd = -1;         // when set, standard output is this descriptor
  bool closeOut = false;  // standard output closed (>&-)
  uid_t uid = 0;          // run as this user unless 0
  rlim_t fileSizeLimit = RLIM_INFINITY;
  bool ignoreSigpipe = false;
  bool noThreads = false;  // a seccomp policy refuses to start threads
  // When set, the tool may hold this many descriptors open (RLIMIT_NOFILE),
  // and inherits all of them open but `freeDescriptors`, as from a shell or
  // a parent that leaks them.
  rlim_t openFilesLimit = 0;
  int freeDescriptors = 0;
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

// The policy of Launch::noThreads: clone3 is unknown (glibc then falls back
// to clone), and clone refuses CLONE_THREAD; everything else is allowed.
inline const sock_fprog* noThreadsPolicy() {
#ifndef __NR_clone3
#define __NR_clone3 435
#endif
  static sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  static const sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return &program;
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
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool profile = entry.rfind("LLVM_PROFILE_FILE=", 0) == 0;
    if (profile && (how.uid != 0 || how.fileSizeLimit != RLIM_INFINITY)) entry = "LLVM_PROFILE_FILE=/dev/null";
    environment.push_back(entry);
  }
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

// Writes `bytes` into the pipe's writing end from a thread of its own, so
// that more than the pipe holds can be written, then closes that end.
inline std::thread feedPipe(int fd, std::string bytes) {
  return std::thread([fd, bytes = std::move(bytes)] {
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

// Every name under `top` (directories end in '/'), with its bytes, or
// "-> target" for a symlink.
inline std::map<std::string, std::string> listTree(const fs::path& top) {
  std::map<std::string, std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(top)) {
    // Lexically: a symlink stands under its own name, not that of its target.
    std::string name = e.path().lexically_relative(top).string();
    if (e.is_symlink()) {
      names[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      names[name + "/"] = "";
    } else if (e.is_regular_file()) {
      names[name] = readAll(e.path());
    } else {
      names[name] = "(not a regular file)";
    }
  }
  return names;
}

class Sandbox {
 public:
  // A new directory under `base`, the system's temporary directory unless a
  // test names another (a mounted file system, say).
  explicit Sandbox(const fs::path& base = fs::temp_directory_path()) {
    std::string tmpl = (base / "photonym-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp in " + base.string());
    root_ = tmpl;
    fs::create_directory(root_ / "work");
  }
  ~Sandbox() {
    std::error_code ignored;
    fs::permissions(dir(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The directory the tool runs in.
  fs::path dir() const { return root_ / "work"; }
  // Beside dir(), for the files of the test itself.
  fs::path root() const { return root_; }

  // Makes a file with `bytes`, and `mode` where the file system keeps modes.
  void write(const std::string& name, const std::string& bytes, fs::perms mode = fs::perms(0644)) const {
    fs::path path = dir() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    std::error_code noModes;
    fs::permissions(path, mode, noModes);
  }

  // Root may open and rename anything; to see what a user sees, the tree is
  // handed to the user "nobody" and the tool runs as that user, from a copy
  // beside the tree: the build tree may lie where nobody cannot reach it.
  static constexpr uid_t kNobody = 65534;
  static bool asRoot() { return geteuid() == 0; }

  void handOver() const {
    if (!asRoot()) return;
    fs::permissions(root_, fs::perms(0755));
    fs::copy_file(PHOTONYM_BINARY, root_ / "photonym", fs::copy_options::overwrite_existing);
    fs::permissions(root_ / "photonym", fs::perms(0755));
#ifdef PHOTONYM_UNDO_BINARY
    fs::copy_file(PHOTONYM_UNDO_BINARY, root_ / "photonym-undo", fs::copy_options::overwrite_existing);
    fs::permissions(root_ / "photonym-undo", fs::perms(0755));
#endif
    if (lchown(dir().c_str(), kNobody, kNobody) != 0) throw std::runtime_error("lchown");
    for (const auto& e : fs::recursive_directory_iterator(dir())) {
      if (lchown(e.path().c_str(), kNobody, kNobody) != 0) throw std::runtime_error("lchown");
    }
  }

  // Runs photonym with `args` in dir() and collects what it wrote: standard
  // output and error go to files beside dir(), unless `how` sends standard
  // output elsewhere (/dev/full, a descriptor, or nowhere). A run that takes
  // longer than `limit` is killed.
  Outcome run(const std::vector<std::string>& args, Launch how = {},
              std::chrono::seconds limit = std::chrono::seconds(60)) const {
    // Each run writes its streams into fresh files: fusefat frees the
    // clusters of a file that an open truncates, yet goes on writing into
    // them, and lays the next file it makes over them.
    std::error_code none;
    if (how.out == "/dev/null") {
      how.out = root_ / "stdout";
      fs::remove(how.out, none);
    }
    how.err = root_ / "stderr";
    fs::remove(how.err, none);
    Outcome r;
    r.status = waitFor(spawnPhotonym(dir(), args, how), limit);
    if (how.out != "/dev/full") r.out = readAll(how.out);
    if (!how.errToOut) r.err = readAll(how.err);
    return r;
  }

#ifdef PHOTONYM_UNDO_BINARY
  // Runs photonym-undo with `args` in dir(), as run() runs photonym; as the
  // unprivileged user when `unprivileged` (see handOver).
  Outcome undo(const std::vector<std::string>& args, Launch how = {}, bool unprivileged = false) const {
    how.program = PHOTONYM_UNDO_BINARY;
    if (unprivileged && asRoot()) {
      how.uid = kNobody;
      how.program = root_ / "photonym-undo";
    }
    return run(args, how);
  }
#endif

  // Runs photonym as an unprivileged user (see handOver).
  Outcome runUnprivileged(const std::vector<std::string>& args) const {
    Launch how;
    if (asRoot()) {
      how.uid = kNobody;
      how.program = root_ / "photonym";
    }
    return run(args, how);
  }

  // Every name under dir(), as listTree gives it.
  std::map<std::string, std::string> listing() const { return listTree(dir()); }

  // The names under dir() in byte order; directories (with a trailing '/')
  // only when asked for.
  std::vector<std::string> names(bool with_directories = false) const {
    std::vector<std::string> names;
    for (const auto& entry : listing())
      if (with_directories || entry.first.back() != '/') names.push_back(entry.first);
    return names;
  }

  unsigned mode(const std::string& name) const {
    struct stat st {};
    if (lstat((dir() / name).c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }

 private:
  fs::path root_;
};

// A JPEG whose Exif data holds the three date fields (an empty one is left out).
inline std::string photo(const std::string& original, const std::string& digitized = "",
                         const std::string& modified = "", bool little = true) {
  exiftest::Exif exif(little);
  exif.ifd0.ascii(0x010F, "Canon").ascii(0x0110, "Canon EOS 40D");
  if (!modified.empty()) exif.ifd0.ascii(0x0132, modified, false);
  if (!original.empty() || !digitized.empty()) {
    exiftest::Ifd& sub = exif.exifIfd();
    if (!original.empty()) sub.ascii(0x9003, original, false);
    if (!digitized.empty()) sub.ascii(0x9004, digitized, false);
  }
  return exiftest::jpeg(exif.data());
}

// A date text with the NUL that ends it in the file.
inline std::string date(const std::string& text) { return text + std::string(1, '\0'); }

// The photo that most tests rename: taken 2013:05:12 14:22:33, it becomes
// 2013-05-12_1422-NNN.jpg.
inline const std::string kPhoto = photo(date("2013:05:12 14:22:33"));
// Another, taken 2014:07:19 18:03:12: 2014-07-19_1803-NNN.jpg.
inline const std::string kOther = photo(date("2014:07:19 18:03:12"));

}  // namespace photonymtest

#endif
