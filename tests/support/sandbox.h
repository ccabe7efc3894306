// A fresh temporary directory in which the built programs run, with helpers
// to make files, run them and look at the names and modes afterwards.
#ifndef PHOTONYM_TESTS_SANDBOX_H
#define PHOTONYM_TESTS_SANDBOX_H

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/photos.h"
#include "support/pipes.h"
#include "support/process.h"
#include "support/tree.h"

namespace photonymtest {

namespace fs = std::filesystem;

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

  // Makes `count` files of `bytes` named as a camera names them:
  // DSC_0000.jpg, DSC_0001.jpg, ...; returns their names in order.
  std::vector<std::string> write_numbered(int count, const std::string& bytes) const {
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "DSC_%04d.jpg", k);
      names.push_back(name);
      write(name, bytes);
    }
    return names;
  }

  // Root may open and rename anything; to see what a user sees, the tree is
  // handed to the user "nobody" and the tool runs as that user, from a copy
  // beside the tree: the build tree may lie where nobody cannot reach it.
  static constexpr uid_t kNobody = 65534;
  static bool asRoot() { return geteuid() == 0; }

  void handOver() const {
    if (!asRoot()) return;
    fs::permissions(root_, fs::perms(0755));
    fs::copy_file(kPhotonymBinary, root_ / "photonym", fs::copy_options::overwrite_existing);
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

#ifdef PHOTONYM_SIDECARS_BINARY
  // Runs photonym-sidecars with `args` in dir(), as run() runs photonym.
  Outcome sidecars(const std::vector<std::string>& args, Launch how = {}) const {
    how.program = PHOTONYM_SIDECARS_BINARY;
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

}  // namespace photonymtest

#endif
