// The file systems the file-system tests mount, and how each one's store is
// read back: the image, or the local folder, that holds what was written
// through the mount, read apart from the mount after the run.
//
// Kernel mounts and exfat-fuse and ntfs-3g (fuseblk: an unmount waits for the
// driver to write out) are mounted by a command that returns. Every other FUSE
// driver runs in the foreground as a child of the tests, so that its end can
// be waited for: a plain FUSE mount is gone from the kernel before its driver
// has written everything to the image. sshfs talks to sftp-server over a
// socket pair, as through ssh but without a daemon. Each such child is listed
// with its start time in the kind's "daemons" file, from which release.sh ends
// what a killed run left; each also gets SIGTERM if the tests die first.
#ifndef PHOTONYM_TESTS_FILESYSTEMS_MOUNTS_H
#define PHOTONYM_TESTS_FILESYSTEMS_MOUNTS_H

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/sandbox.h"

extern char** environ;

namespace photonymtest {

// Runs a command; returns its exit status and, in `output`, what it printed.
inline int command(const std::vector<std::string>& argv, std::string* output = nullptr) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<char*> args;
  std::vector<std::string> copies = argv;
  for (std::string& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string text;
  char chunk[512];
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  close(fds[0]);
  if (output) *output = text;
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void check(const std::vector<std::string>& argv) {
  std::string out;
  if (command(argv, &out) != 0) throw std::runtime_error(argv[0] + " failed: " + out);
}

inline bool onPath(const std::string& tool) {
  if (tool.find('/') != std::string::npos) return access(tool.c_str(), X_OK) == 0;
  return command({"sh", "-c", "command -v \"$0\"", tool}) == 0;
}

// How the mount is made.
enum class Driver {
  kCommand,     // a command that returns once mounted
  kForeground,  // a FUSE driver that stays in the foreground until unmounted
  kSftp,        // sshfs in passive mode, talking SFTP to sftp-server over a socket pair
};

// Where what is written through the mount ends up, and how it is read back.
enum class Store {
  kImageMtools,    // a FAT image, read by mtools
  kImageReadOnly,  // an image, mounted read-only by its `view` command
  kFolder,         // a local folder, read directly
  kRcloneFolder,   // a local folder, read once rclone's uploads have settled
  kMemory,         // tmpfs: nothing beneath the mount
};

// One kind of file system. The words {image}, {device}, {folder}, {cache},
// {mnt} and {view} in its commands stand for its paths, and {remote} for the
// folder as sshfs names it on the server.
struct Kind {
  const char* name;
  const char* imageSize = "";           // "" when the store is no image
  std::vector<std::string> mkfs = {};   // the image's path is appended
  std::vector<std::string> mount = {};  // for kSftp, the sshfs command
  Driver driver = Driver::kCommand;
  Store store = Store::kImageReadOnly;
  std::vector<std::string> view = {};    // kImageReadOnly: mounts the image read-only at {view}
  std::vector<std::string> server = {};  // kSftp: the sftp-server command
  bool fuse = true;
  bool modes = true;     // whether files keep the permission bits set on them
  bool symlinks = true;  // whether it can hold a symlink
  int crowd = 300;       // photos in the test of one folder with many photos
  // Whether a file read while another file of its folder is renamed may read
  // as zeros (fusefat, even single-threaded); concurrent runs may then take a
  // photo for no JPEG.
  bool zerosWhileRenaming = false;
  // Whether a file written through the mount stays in the driver's own cache
  // once it is stored, and is read from there (rclone's write cache).
  bool keepsWrittenFiles = false;
  // Whether it takes a name in either letter case for the same file (FAT,
  // exFAT), as Windows and macOS do.
  bool caseless = false;
};

inline const std::vector<Kind>& kinds() {
  static const std::string sftpServer = "/usr/lib/openssh/sftp-server";
  static const std::vector<std::string> sshfs = {"sshfs", "-f", "-o", "passive", "{remote}", "{mnt}"};
  static const std::vector<std::string> rclone = {"rclone", "mount", "--config", "/dev/null", "--cache-dir", "{cache}"};
  auto with = [](std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
  };
  static const std::vector<Kind> all = {
      // fusefat mounts read-only unless told rw+. Each of its calls reads the
      // whole folder: a few hundred long names take it a minute.
      {.name = "fat32",
       .imageSize = "40M",
       .mkfs = {"mkfs.vfat", "-F", "32"},
       .mount = {"fusefat", "-f", "-o", "rw+", "{device}", "{mnt}"},
       .driver = Driver::kForeground,
       .store = Store::kImageMtools,
       .modes = false,
       .symlinks = false,
       .crowd = 250,
       .zerosWhileRenaming = true,
       .caseless = true},
      // No other exFAT or NTFS reader is at hand: a fresh read-only mount
      // reads what reached the image, with nothing of the first mount cached.
      {.name = "exfat",
       .imageSize = "16M",
       .mkfs = {"mkfs.exfat"},
       .mount = {"mount.exfat-fuse", "{device}", "{mnt}"},
       .view = {"mount.exfat-fuse", "-o", "ro", "{device}", "{view}"},
       .modes = false,
       .symlinks = false,
       .caseless = true},
      // Without a user mapping, ntfs-3g shows every file with mode 0777.
      {.name = "ntfs",
       .imageSize = "16M",
       .mkfs = {"mkfs.ntfs", "-F", "-Q"},
       .mount = {"ntfs-3g", "{device}", "{mnt}"},
       .view = {"ntfs-3g", "-o", "ro", "{device}", "{view}"},
       .modes = false},
      {.name = "xfs",
       .imageSize = "320M",
       .mkfs = {"mkfs.xfs", "-q"},
       .mount = {"mount", "{device}", "{mnt}"},
       .view = {"mount", "-o", "ro", "{device}", "{view}"},
       .fuse = false},
      {.name = "btrfs",
       .imageSize = "128M",
       .mkfs = {"mkfs.btrfs", "-q"},
       .mount = {"mount", "{device}", "{mnt}"},
       .view = {"mount", "-o", "ro", "{device}", "{view}"},
       .fuse = false},
      {.name = "tmpfs",
       .mount = {"mount", "-t", "tmpfs", "-o", "size=64M", "tmpfs", "{mnt}"},
       .store = Store::kMemory,
       .fuse = false},
      // ext4 through FUSE, read back by the kernel's own ext4.
      {.name = "fuse2fs",
       .imageSize = "64M",
       .mkfs = {"mkfs.ext4", "-q", "-F"},
       .mount = {"fuse2fs", "-f", "{image}", "{mnt}"},
       .driver = Driver::kForeground,
       .view = {"mount", "-t", "ext4", "-o", "ro,loop", "{image}", "{view}"}},
      // A cloud drive as rclone serves it, here a local folder, without a
      // cache and with the write cache. rclone keeps no modes (every file
      // shows 0644) and, in this version, no symlinks.
      {.name = "rclone",
       .mount = with(rclone, {"{folder}", "{mnt}"}),
       .driver = Driver::kForeground,
       .store = Store::kRcloneFolder,
       .modes = false,
       .symlinks = false},
      {.name = "rclone_writes",
       .mount = with(rclone, {"--vfs-cache-mode", "writes", "{folder}", "{mnt}"}),
       .driver = Driver::kForeground,
       .store = Store::kRcloneFolder,
       .modes = false,
       .symlinks = false,
       .keepsWrittenFiles = true},
      // A NAS through sshfs. With posix-rename, sshfs's rename() replaces;
      // without it (-P denies the request), the server's rename never does.
      {.name = "sshfs", .mount = sshfs, .driver = Driver::kSftp, .store = Store::kFolder, .server = {sftpServer}},
      {.name = "sshfs_no_posix_rename",
       .mount = sshfs,
       .driver = Driver::kSftp,
       .store = Store::kFolder,
       .server = {sftpServer, "-P", "posix-rename"}},
  };
  return all;
}

// The tools a kind needs, the first words of its commands and its reader's.
inline std::vector<std::string> toolsOf(const Kind& kind) {
  std::vector<std::string> tools;
  for (const std::vector<std::string>* words : {&kind.mkfs, &kind.mount, &kind.view, &kind.server})
    if (!words->empty()) tools.push_back((*words)[0]);
  if (kind.store == Store::kImageMtools) tools.push_back("mcopy");
  if (*kind.imageSize) tools.push_back("losetup");
  return tools;
}

// Why the kind cannot be mounted here, or "" when it can.
inline std::string whyNotMountable(const Kind& kind) {
  if (geteuid() != 0) return "mounting file systems needs root";
  if (*kind.imageSize && access("/dev/loop-control", W_OK) != 0) return "no loop devices (/dev/loop-control)";
  if (kind.fuse && access("/dev/fuse", W_OK) != 0) return "no /dev/fuse";
  for (const std::string& tool : toolsOf(kind))
    if (!onPath(tool)) return tool + " is not installed";
  return "";
}

// The start time of a process (field 22 of /proc/PID/stat), which tells it
// from a later process with the same number. The fields are counted from the
// state (field 3), after the command name in parentheses.
inline std::string startTimeOf(pid_t pid) {
  std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
  std::size_t name = stat.rfind(") ");
  if (name == std::string::npos) return "";
  std::istringstream fields(stat.substr(name + 2));
  std::string field;
  for (int k = 3; k <= 22; ++k) fields >> field;
  return fields ? field : "";
}

// Starts a driver with standard input and output at `in` and `out` (or
// /dev/null) and standard error into `log`; it gets SIGTERM when the tests
// end without releasing it. Nothing that allocates runs between fork and exec.
inline pid_t spawnDriver(const std::vector<std::string>& argv, const fs::path& log, int in = -1, int out = -1) {
  std::vector<std::string> words = argv;
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  const std::string logName = log.string();
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  int none = open("/dev/null", O_RDWR | O_CLOEXEC);
  int err = open(logName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (none < 0 || err < 0) _exit(127);
  placeAt(in >= 0 ? in : none, 0);
  placeAt(out >= 0 ? out : none, 1);
  placeAt(err, 2);
  execvp(args[0], args.data());
  _exit(127);
}

// The state of a process (field 3 of /proc/PID/stat): 'T' when stopped.
inline char stateOf(pid_t pid) {
  std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
  std::size_t name = stat.rfind(") ");
  return name == std::string::npos || name + 2 >= stat.size() ? '?' : stat[name + 2];
}

// The FUSE control file system, mounted in `dir` for as long as the object
// lives: through it a user aborts the connection of a FUSE mount whose daemon
// hangs, which the kernel then answers for the daemon.
class FuseControl {
 public:
  explicit FuseControl(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir_);
    check({"mount", "-t", "fusectl", "none", dir_.string()});
  }
  ~FuseControl() {
    if (command({"umount", dir_.string()}) != 0) command({"umount", "-l", dir_.string()});
  }
  FuseControl(const FuseControl&) = delete;
  FuseControl& operator=(const FuseControl&) = delete;

  // The connection of the FUSE mount at `mountPoint`: the minor number of its
  // device, read from the mount table, since a look at a mount whose daemon
  // hangs would hang too.
  static std::string connectionOf(const fs::path& mountPoint) {
    std::istringstream table(readAll("/proc/self/mountinfo"));
    for (std::string line; std::getline(table, line);) {
      std::istringstream fields(line);
      std::string id, parent, device, root, point;
      fields >> id >> parent >> device >> root >> point;
      if (point == mountPoint.string()) return device.substr(device.find(':') + 1);
    }
    throw std::runtime_error("no mount at " + mountPoint.string());
  }

  void abort(const std::string& connection) const {
    std::ofstream(dir_ / connection / "abort") << "1\n";
  }

 private:
  fs::path dir_;
};

// Whether the child has ended (and is reaped), or ends within `limit`.
inline bool endsWithin(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    pid_t ended = waitpid(pid, nullptr, WNOHANG);
    if (ended == pid || (ended < 0 && errno == ECHILD)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

inline bool isMountPoint(const fs::path& dir) {
  struct stat here {};
  struct stat above {};
  return stat(dir.c_str(), &here) == 0 && stat(dir.parent_path().c_str(), &above) == 0 && here.st_dev != above.st_dev;
}

// A snapshot of a folder's names, sizes and times, to see whether it changes.
inline std::string shapeOf(const fs::path& folder) {
  std::ostringstream shape;
  std::error_code ignored;
  for (auto e = fs::recursive_directory_iterator(folder, ignored); e != fs::recursive_directory_iterator();
       e.increment(ignored)) {
    struct stat st {};
    if (lstat(e->path().c_str(), &st) != 0) continue;
    shape << e->path().string() << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec << '\n';
  }
  return shape.str();
}

// Whether rclone's cache still holds a file to upload: its metadata of each
// cached file says "Dirty" until the upload is done.
inline bool rcloneUploadsPending(const fs::path& cache) {
  std::error_code ignored;
  for (auto e = fs::recursive_directory_iterator(cache / "vfsMeta", ignored); e != fs::recursive_directory_iterator();
       e.increment(ignored)) {
    if (e->is_regular_file(ignored) && readAll(e->path()).find("\"Dirty\": true") != std::string::npos) return true;
  }
  return false;
}

// One file system, mounted for as long as the object lives, but for the
// moments in which its image is read.
class Mounted {
 public:
  Mounted(const Kind& kind, const fs::path& scratch) : kind_(kind), home_(scratch / kind.name) {
    fs::create_directories(mountPoint());
    fs::create_directories(home_ / "view");
    if (*kind.imageSize) makeImage(usesDevice(kind));
    if (kind.store == Store::kFolder || kind.store == Store::kRcloneFolder) fs::create_directories(home_ / "folder");
    try {
      mount();
    } catch (...) {
      unmount();
      if (!loop_.empty()) command({"losetup", "-d", loop_});
      throw;
    }
  }
  ~Mounted() {
    unmount();
    if (!loop_.empty()) command({"losetup", "-d", loop_});
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;

  const Kind& kind() const { return kind_; }
  fs::path mountPoint() const { return home_ / "mnt"; }
  // What the drivers wrote to standard error.
  std::string log() const { return readAll(home_ / "log"); }
  // Where the store beneath the mount holds `dir`, a directory on the mount,
  // for a store that is a folder; told without asking the mount, which may
  // be gone.
  fs::path storeFolder(const fs::path& dir) const { return home_ / "folder" / dir.lexically_relative(mountPoint()); }

  // Sends `signal` to the mount's drivers, as a crash (SIGKILL) or a hang
  // (SIGSTOP) does: a FUSE mount whose daemon is gone or stopped answers
  // nothing more. Once this returns each has ended (its mount's connection
  // then aborted by the kernel), or is stopped.
  void signalDrivers(int signal) const {
    for (pid_t pid : drivers_) {
      kill(pid, signal);
      // An ended process is reaped: only then have all its threads let go of
      // the connection.
      if (signal == SIGKILL) endsWithin(pid, std::chrono::seconds(20));
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (signal == SIGSTOP && stateOf(pid) != 'T' && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Waits until what was written through the mount has reached the store
  // (rclone uploads later than it answers; elsewhere it is there at once).
  // Where the driver keeps its own copies of the files written, the mount is
  // then made again over an empty cache, so that the files are in the store
  // alone, as photos already in the cloud are.
  void settle() {
    if (kind_.store != Store::kRcloneFolder) return;
    settleUploads();
    if (!kind_.keepsWrittenFiles) return;
    unmount();
    fs::remove_all(home_ / "cache");
    mount();
  }

  // The names under `dir` (a directory on the mount) with their bytes, as
  // the store beneath the mount holds them; see listTree.
  std::map<std::string, std::string> stored(const fs::path& dir) {
    fs::path inside = fs::relative(dir, mountPoint());
    switch (kind_.store) {
      case Store::kMemory:
        return listTree(dir);
      case Store::kFolder:
        return listTree(home_ / "folder" / inside);
      case Store::kRcloneFolder:
        settleUploads();
        return listTree(home_ / "folder" / inside);
      case Store::kImageMtools:
        return readWhileUnmounted([&] { return copiedByMtools(inside); });
      case Store::kImageReadOnly:
        return readWhileUnmounted([&] { return readOnlyView(inside); });
    }
    return {};
  }

 private:
  static bool usesDevice(const Kind& kind) {
    for (const std::vector<std::string>* words : {&kind.mount, &kind.view})
      for (const std::string& w : *words)
        if (w == "{device}") return true;
    return false;
  }

  // The image, and a loop device on it for the drivers that want a device.
  void makeImage(bool onLoopDevice) {
    fs::path image = home_ / "image";
    check({"truncate", "-s", kind_.imageSize, image.string()});
    std::vector<std::string> mkfs = kind_.mkfs;
    mkfs.push_back(image.string());
    check(mkfs);
    if (!onLoopDevice) return;
    std::string out;
    if (command({"losetup", "--find", "--show", image.string()}, &out) != 0) throw std::runtime_error(out);
    loop_ = out.substr(0, out.find('\n'));
  }

  std::vector<std::string> filled(const std::vector<std::string>& words) const {
    const std::map<std::string, std::string> paths = {{"{image}", (home_ / "image").string()},
                                                      {"{device}", loop_},
                                                      {"{folder}", (home_ / "folder").string()},
                                                      {"{cache}", (home_ / "cache").string()},
                                                      {"{mnt}", mountPoint().string()},
                                                      {"{view}", (home_ / "view").string()},
                                                      {"{remote}", ":" + (home_ / "folder").string()}};
    std::vector<std::string> out;
    for (const std::string& w : words) {
      auto found = paths.find(w);
      out.push_back(found == paths.end() ? w : found->second);
    }
    return out;
  }

  void mount() {
    switch (kind_.driver) {
      case Driver::kCommand:
        check(filled(kind_.mount));
        break;
      case Driver::kForeground:
        started(spawnDriver(filled(kind_.mount), home_ / "log"));
        break;
      case Driver::kSftp: {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("socketpair");
        started(spawnDriver(filled(kind_.server), home_ / "log", pair[0], pair[0]));
        started(spawnDriver(filled(kind_.mount), home_ / "log", pair[1], pair[1]));
        close(pair[0]);
        close(pair[1]);
        break;
      }
    }
    waitForMount();
    mounted_ = true;
  }

  void started(pid_t pid) {
    drivers_.push_back(pid);
    std::ofstream(home_ / "daemons", std::ios::app) << pid << ' ' << startTimeOf(pid) << '\n';
  }

  // A driver in the foreground mounts a little after it starts.
  void waitForMount() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!isMountPoint(mountPoint())) {
      for (pid_t pid : drivers_)
        if (endsWithin(pid, std::chrono::milliseconds(0))) throw std::runtime_error("the driver ended: " + log());
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("not mounted after 20 s: " + log());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Unmounts and waits for the drivers to end, which they do once unmounted.
  void unmount() {
    bool mounted = mounted_ || isMountPoint(mountPoint());
    if (mounted && command({"umount", mountPoint().string()}) != 0) command({"umount", "-l", mountPoint().string()});
    mounted_ = false;
    for (pid_t pid : drivers_) {
      if (endsWithin(pid, std::chrono::seconds(20))) continue;
      kill(pid, SIGTERM);
      if (!endsWithin(pid, std::chrono::seconds(5))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    drivers_.clear();
  }

  // An image is read while nothing else has it open, and mounted again after.
  template <typename Read>
  std::map<std::string, std::string> readWhileUnmounted(Read read) {
    unmount();
    std::map<std::string, std::string> names;
    std::exception_ptr failed;
    try {
      names = read();
    } catch (...) {
      failed = std::current_exception();
    }
    mount();
    if (failed) std::rethrow_exception(failed);
    return names;
  }

  std::map<std::string, std::string> copiedByMtools(const fs::path& inside) const {
    fs::path copy = home_ / "copy";
    fs::remove_all(copy);
    fs::create_directories(copy);
    // -s: the whole tree; -n: no questions.
    check({"env", "MTOOLS_SKIP_CHECK=1", "mcopy", "-s", "-n", "-i", (home_ / "image").string(), "::/" + inside.string(),
           copy.string()});
    auto names = listTree(copy / inside.filename());
    fs::remove_all(copy);
    return names;
  }

  std::map<std::string, std::string> readOnlyView(const fs::path& inside) const {
    fs::path view = home_ / "view";
    check(filled(kind_.view));
    std::map<std::string, std::string> names;
    std::exception_ptr failed;
    try {
      names = listTree(view / inside);
    } catch (...) {
      failed = std::current_exception();
    }
    if (command({"umount", view.string()}) != 0) command({"umount", "-l", view.string()});
    if (failed) std::rethrow_exception(failed);
    return names;
  }

  // rclone answers before its uploads are done: with --vfs-cache-mode writes
  // a file goes up 5 s after its last close, and neither an unmount nor
  // SIGTERM waits for that (the upload is left in the cache for the next
  // mount); without a cache, even an empty file made and closed reaches the
  // folder only a moment after close() has returned. The folder counts as
  // settled once rclone's cache holds nothing to upload and the folder has not
  // changed for a second.
  void settleUploads() const {
    const fs::path folder = home_ / "folder", cache = home_ / "cache";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto stillSince = std::chrono::steady_clock::now();
    std::string shape = shapeOf(folder);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::string now = shapeOf(folder);
      if (now != shape || rcloneUploadsPending(cache)) {
        shape = now;
        stillSince = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - stillSince >= std::chrono::seconds(1)) {
        return;
      }
    }
    throw std::runtime_error("rclone's uploads did not settle within 60 s");
  }

  Kind kind_;
  fs::path home_;  // the mount point, the image or folder, the driver's log
  std::string loop_;
  std::vector<pid_t> drivers_;
  bool mounted_ = false;
};

}  // namespace photonymtest

#endif
