// A fresh temporary directory in which the built photonym runs, with helpers
// to make files, run the tool and look at the names and modes afterwards.
#ifndef PHOTONYM_TESTS_SANDBOX_H
#define PHOTONYM_TESTS_SANDBOX_H

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exif_builder.h"

namespace photonymtest {

namespace fs = std::filesystem;

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts the built photonym with `args` in `dir`, stdin from /dev/null and
// stdout and stderr to the given files; as user `uid` unless that is 0.
inline pid_t spawnPhotonym(const fs::path& dir, const std::vector<std::string>& args, const fs::path& outPath,
                           const fs::path& errPath, uid_t uid = 0) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int in = open("/dev/null", O_RDONLY);
  int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
  if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<std::string> copies = args;
  std::string program = PHOTONYM_BINARY;
  std::vector<char*> argv{program.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

class Sandbox {
 public:
  Sandbox() {
    std::string tmpl = (fs::temp_directory_path() / "photonym-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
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

  void write(const std::string& name, const std::string& bytes, fs::perms mode = fs::perms(0644)) const {
    fs::path path = dir() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, mode);
  }

  // Root may open and rename anything; to see what a user sees, the tree is
  // handed to the user "nobody" and the tool runs as that user.
  static constexpr uid_t kNobody = 65534;
  static bool root() { return geteuid() == 0; }

  void handOver() const {
    if (!root()) return;
    fs::permissions(root_, fs::perms(0755));
    if (lchown(dir().c_str(), kNobody, kNobody) != 0) throw std::runtime_error("lchown");
    for (const auto& e : fs::recursive_directory_iterator(dir())) {
      if (lchown(e.path().c_str(), kNobody, kNobody) != 0) throw std::runtime_error("lchown");
    }
  }

  // Runs photonym with `args` in dir(); stdin is /dev/null. Unprivileged runs
  // drop root's rights first (see handOver).
  Outcome run(const std::vector<std::string>& args, bool unprivileged = false) const {
    fs::path outPath = root_ / "stdout", errPath = root_ / "stderr";
    pid_t pid = spawnPhotonym(dir(), args, outPath, errPath, unprivileged && root() ? kNobody : 0);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Outcome r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    return r;
  }

  // Every name under dir() (directories end in '/'), with its bytes, or "-> target"
  // for a symlink.
  std::map<std::string, std::string> listing() const {
    std::map<std::string, std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir())) {
      std::string name = fs::relative(e.path(), dir()).string();
      if (e.is_symlink()) {
        names[name] = "-> " + fs::read_symlink(e.path()).string();
      } else if (e.is_directory()) {
        names[name + "/"] = "";
      } else {
        names[name] = slurp(e.path());
      }
    }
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

}  // namespace photonymtest

#endif
