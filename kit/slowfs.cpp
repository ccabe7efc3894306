// slowfs: a FUSE file system that mirrors a backing directory and waits a
// fixed time before it answers each request, so that a benchmark can see how
// many round trips to a file-system process a program makes (a FUSE driver of
// a card, a network share), and what they cost.
//
//   slowfs [--delay=MS] [--lose-rename-answers] [--vanish-after-rename] [--fail-listings] [FUSE options]
//          BACKING MOUNTPOINT
//
// --delay is in milliseconds (default 1; fractions allowed).
// --lose-rename-answers makes each rename that succeeds answer EIO, as a
// network file system does whose connection dropped after the server made
// the rename and before its answer came back. --vanish-after-rename ends
// slowfs at once after the first rename it makes, without an answer, as a
// mount's daemon killed at that instant: the mount is gone. --fail-listings
// answers EIO to every read of a directory's entries, as a share whose server
// fails while it lists a folder. The requests are
// counted by kind and the counts printed on standard output when the file
// system is unmounted, when slowfs is ended by SIGINT, SIGTERM or SIGHUP, and
// on SIGUSR1 (which changes nothing else); run it with -f to keep standard
// output. FUSE options are libfuse's own (-f, -s, -d, -o ...), and their
// defaults are kept: several threads answer at once, as in most FUSE file
// systems.
//
// Entries and attributes are given the kernel for one second and names that
// do not exist are not remembered, as libfuse's path-based layer does by
// default, which most FUSE file systems are written on. There is no flock,
// no POSIX lock and no no-replace rename: the kernel then keeps locks locally,
// and a rename with flags is answered EINVAL, as by most FUSE file systems.
#define FUSE_USE_VERSION 312

#include <dirent.h>
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the kernel asks for, one counter each.
enum Kind {
  kLookup,
  kForget,
  kGetattr,
  kSetattr,
  kMkdir,
  kUnlink,
  kRmdir,
  kRename,
  kOpen,
  kRead,
  kWrite,
  kFlush,
  kRelease,
  kFsync,
  kOpendir,
  kReaddir,
  kReleasedir,
  kStatfs,
  kAccess,
  kCreate,
  kKinds
};

constexpr const char* kKindNames[kKinds] = {"lookup",  "forget",  "getattr",    "setattr", "mkdir",  "unlink",  "rmdir",
                                            "rename",  "open",    "read",       "write",   "flush",  "release", "fsync",
                                            "opendir", "readdir", "releasedir", "statfs",  "access", "create"};

// How long the kernel may use an entry or its attributes without asking
// again: the default of libfuse's path-based layer.
constexpr double kCacheSeconds = 1.0;

// A backing file or directory the kernel knows, held by an O_PATH descriptor
// so that it stays the same file across renames.
struct Inode {
  int fd = -1;
  dev_t device = 0;
  ino_t number = 0;
  std::uint64_t lookups = 0;
};

class InodeTable {
 public:
  // The inode of `fd`'s file, with one more lookup; takes `fd` over.
  Inode* remember(int fd, const struct stat& st) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::unique_ptr<Inode>& slot = inodes_[{st.st_dev, st.st_ino}];
    if (slot) {
      ::close(fd);
    } else {
      slot = std::make_unique<Inode>();
      slot->fd = fd;
      slot->device = st.st_dev;
      slot->number = st.st_ino;
    }
    ++slot->lookups;
    return slot.get();
  }

  void forget(Inode* inode, std::uint64_t lookups) {
    std::lock_guard<std::mutex> hold(mutex_);
    inode->lookups -= std::min(lookups, inode->lookups);
    if (inode->lookups > 0) return;
    ::close(inode->fd);
    inodes_.erase({inode->device, inode->number});
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<dev_t, ino_t>, std::unique_ptr<Inode>> inodes_;
};

struct SlowFs {
  std::chrono::microseconds delay{1000};
  bool lose_rename_answers = false;
  bool vanish_after_rename = false;
  bool fail_listings = false;
  Inode root;
  InodeTable inodes;
  std::atomic<unsigned long long> counts[kKinds] = {};
};

SlowFs& fsOf(fuse_req_t req) { return *static_cast<SlowFs*>(fuse_req_userdata(req)); }

// Counts the request and waits the delay, before any work for it is done.
SlowFs& arrive(fuse_req_t req, Kind kind) {
  SlowFs& fs = fsOf(req);
  ++fs.counts[kind];
  std::this_thread::sleep_for(fs.delay);
  return fs;
}

void printCounts(SlowFs& fs) {
  unsigned long long total = 0;
  for (const auto& count : fs.counts) total += count;
  std::string line = "slowfs requests: total=" + std::to_string(total);
  for (int k = 0; k < kKinds; ++k) {
    unsigned long long count = fs.counts[k];
    if (count > 0) line += std::string(" ") + kKindNames[k] + "=" + std::to_string(count);
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

Inode& inodeOf(SlowFs& fs, fuse_ino_t ino) {
  return ino == FUSE_ROOT_ID ? fs.root : *reinterpret_cast<Inode*>(static_cast<std::uintptr_t>(ino));
}

fuse_ino_t numberOf(SlowFs& fs, Inode* inode) {
  return inode == &fs.root ? FUSE_ROOT_ID : static_cast<fuse_ino_t>(reinterpret_cast<std::uintptr_t>(inode));
}

// The file an O_PATH descriptor holds, as a name that open() and chmod() follow.
std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int statOf(int fd, struct stat& st) { return ::fstatat(fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW); }

int fileHandle(const fuse_file_info* fi) { return static_cast<int>(fi->fh); }

// Looks `name` up in `parent` for an entry reply; 0 or an errno value.
int entryOf(SlowFs& fs, Inode& parent, const char* name, fuse_entry_param& entry) {
  int fd = ::openat(parent.fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  entry = {};
  if (statOf(fd, entry.attr) != 0) {
    int error = errno;
    ::close(fd);
    return error;
  }
  // The root is never forgotten, and so not counted.
  Inode* inode = &fs.root;
  if (fs.root.device == entry.attr.st_dev && fs.root.number == entry.attr.st_ino) {
    ::close(fd);
  } else {
    inode = fs.inodes.remember(fd, entry.attr);
  }
  entry.ino = numberOf(fs, inode);
  entry.attr_timeout = kCacheSeconds;
  entry.entry_timeout = kCacheSeconds;
  return 0;
}

void replyEntry(fuse_req_t req, SlowFs& fs, Inode& parent, const char* name) {
  fuse_entry_param entry;
  int error = entryOf(fs, parent, name, entry);
  if (error != 0) {
    fuse_reply_err(req, error);
  } else {
    fuse_reply_entry(req, &entry);
  }
}

void replyAttr(fuse_req_t req, int fd) {
  struct stat st {};
  if (statOf(fd, st) != 0) {
    fuse_reply_err(req, errno);
  } else {
    fuse_reply_attr(req, &st, kCacheSeconds);
  }
}

void replyResult(fuse_req_t req, int result) { fuse_reply_err(req, result == 0 ? 0 : errno); }

void forgetInode(SlowFs& fs, fuse_ino_t ino, std::uint64_t lookups) {
  if (ino != FUSE_ROOT_ID) fs.inodes.forget(&inodeOf(fs, ino), lookups);
}

// The requests, each answered after the delay.

void slowLookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  SlowFs& fs = arrive(req, kLookup);
  replyEntry(req, fs, inodeOf(fs, parent), name);
}

// A forget has no answer for the kernel to wait for, so it is counted and
// not delayed.
void slowForget(fuse_req_t req, fuse_ino_t ino, std::uint64_t lookups) {
  SlowFs& fs = fsOf(req);
  ++fs.counts[kForget];
  forgetInode(fs, ino, lookups);
  fuse_reply_none(req);
}

void slowForgetMulti(fuse_req_t req, std::size_t count, fuse_forget_data* forgets) {
  SlowFs& fs = fsOf(req);
  ++fs.counts[kForget];
  for (std::size_t k = 0; k < count; ++k) forgetInode(fs, forgets[k].ino, forgets[k].nlookup);
  fuse_reply_none(req);
}

void slowGetattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  SlowFs& fs = arrive(req, kGetattr);
  replyAttr(req, inodeOf(fs, ino).fd);
}

int setTimes(int fd, const fuse_file_info* fi, const struct stat& attr, int toSet) {
  timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  if (toSet & FUSE_SET_ATTR_ATIME_NOW) {
    times[0].tv_nsec = UTIME_NOW;
  } else if (toSet & FUSE_SET_ATTR_ATIME) {
    times[0] = attr.st_atim;
  }
  if (toSet & FUSE_SET_ATTR_MTIME_NOW) {
    times[1].tv_nsec = UTIME_NOW;
  } else if (toSet & FUSE_SET_ATTR_MTIME) {
    times[1] = attr.st_mtim;
  }
  return fi ? ::futimens(fileHandle(fi), times) : ::utimensat(AT_FDCWD, procPath(fd).c_str(), times, 0);
}

// One change of a setattr request; 0 or -1 with errno.
int applyAttr(int fd, const fuse_file_info* fi, const struct stat& attr, int toSet) {
  if ((toSet & FUSE_SET_ATTR_MODE) &&
      (fi ? ::fchmod(fileHandle(fi), attr.st_mode) : ::chmod(procPath(fd).c_str(), attr.st_mode)) != 0)
    return -1;
  if (toSet & (FUSE_SET_ATTR_UID | FUSE_SET_ATTR_GID)) {
    uid_t uid = (toSet & FUSE_SET_ATTR_UID) ? attr.st_uid : static_cast<uid_t>(-1);
    gid_t gid = (toSet & FUSE_SET_ATTR_GID) ? attr.st_gid : static_cast<gid_t>(-1);
    if (::fchownat(fd, "", uid, gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) return -1;
  }
  if ((toSet & FUSE_SET_ATTR_SIZE) &&
      (fi ? ::ftruncate(fileHandle(fi), attr.st_size) : ::truncate(procPath(fd).c_str(), attr.st_size)) != 0)
    return -1;
  constexpr int kTimes = FUSE_SET_ATTR_ATIME | FUSE_SET_ATTR_MTIME | FUSE_SET_ATTR_ATIME_NOW | FUSE_SET_ATTR_MTIME_NOW;
  if ((toSet & kTimes) && setTimes(fd, fi, attr, toSet) != 0) return -1;
  return 0;
}

void slowSetattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int toSet, fuse_file_info* fi) {
  SlowFs& fs = arrive(req, kSetattr);
  int fd = inodeOf(fs, ino).fd;
  if (applyAttr(fd, fi, *attr, toSet) != 0) {
    fuse_reply_err(req, errno);
  } else {
    replyAttr(req, fd);
  }
}

void slowMkdir(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode) {
  SlowFs& fs = arrive(req, kMkdir);
  Inode& dir = inodeOf(fs, parent);
  if (::mkdirat(dir.fd, name, mode) != 0) {
    fuse_reply_err(req, errno);
  } else {
    replyEntry(req, fs, dir, name);
  }
}

void slowUnlink(fuse_req_t req, fuse_ino_t parent, const char* name) {
  SlowFs& fs = arrive(req, kUnlink);
  replyResult(req, ::unlinkat(inodeOf(fs, parent).fd, name, 0));
}

void slowRmdir(fuse_req_t req, fuse_ino_t parent, const char* name) {
  SlowFs& fs = arrive(req, kRmdir);
  replyResult(req, ::unlinkat(inodeOf(fs, parent).fd, name, AT_REMOVEDIR));
}

void slowRename(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t newParent, const char* newName,
                unsigned int flags) {
  SlowFs& fs = arrive(req, kRename);
  if (flags != 0) {
    fuse_reply_err(req, EINVAL);
    return;
  }
  int result = ::renameat(inodeOf(fs, parent).fd, name, inodeOf(fs, newParent).fd, newName);
  // The daemon of a network mount killed after the server made the rename:
  // the kernel answers every request of the mount, this one too, that the
  // connection is gone.
  if (result == 0 && fs.vanish_after_rename) ::_exit(0);
  if (result == 0 && fs.lose_rename_answers) {
    fuse_reply_err(req, EIO);
    return;
  }
  replyResult(req, result);
}

void slowOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  SlowFs& fs = arrive(req, kOpen);
  int fd = ::open(procPath(inodeOf(fs, ino).fd).c_str(), (fi->flags & ~O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fi->fh = static_cast<std::uint64_t>(fd);
  if (fuse_reply_open(req, fi) != 0) ::close(fd);
}

void slowCreate(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, fuse_file_info* fi) {
  SlowFs& fs = arrive(req, kCreate);
  Inode& dir = inodeOf(fs, parent);
  int fd = ::openat(dir.fd, name, ((fi->flags | O_CREAT) & ~O_NOFOLLOW) | O_CLOEXEC, mode);
  if (fd < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fuse_entry_param entry;
  int error = entryOf(fs, dir, name, entry);
  if (error != 0) {
    ::close(fd);
    fuse_reply_err(req, error);
    return;
  }
  fi->fh = static_cast<std::uint64_t>(fd);
  if (fuse_reply_create(req, &entry, fi) != 0) ::close(fd);
}

void slowRead(fuse_req_t req, fuse_ino_t, std::size_t size, off_t offset, fuse_file_info* fi) {
  arrive(req, kRead);
  // libfuse reads (or splices) straight from the backing file into the answer.
  fuse_bufvec data{};
  data.count = 1;
  data.buf[0].size = size;
  data.buf[0].flags = static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
  data.buf[0].fd = fileHandle(fi);
  data.buf[0].pos = offset;
  fuse_reply_data(req, &data, FUSE_BUF_SPLICE_MOVE);
}

void slowWrite(fuse_req_t req, fuse_ino_t, const char* bytes, std::size_t size, off_t offset, fuse_file_info* fi) {
  arrive(req, kWrite);
  ssize_t written = ::pwrite(fileHandle(fi), bytes, size, offset);
  if (written < 0) {
    fuse_reply_err(req, errno);
  } else {
    fuse_reply_write(req, static_cast<std::size_t>(written));
  }
}

// A close of the application's descriptor: errors of delayed writes show
// here, as a close of a duplicate reports them.
void slowFlush(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  arrive(req, kFlush);
  replyResult(req, ::close(::dup(fileHandle(fi))));
}

void slowRelease(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  arrive(req, kRelease);
  ::close(fileHandle(fi));
  fuse_reply_err(req, 0);
}

void slowFsync(fuse_req_t req, fuse_ino_t, int dataOnly, fuse_file_info* fi) {
  arrive(req, kFsync);
  replyResult(req, dataOnly ? ::fdatasync(fileHandle(fi)) : ::fsync(fileHandle(fi)));
}

// An open directory, with the entry that did not fit the last answer.
struct Dir {
  DIR* stream = nullptr;
  off_t offset = 0;
  dirent* pending = nullptr;
};

Dir& dirOf(const fuse_file_info* fi) { return *reinterpret_cast<Dir*>(static_cast<std::uintptr_t>(fi->fh)); }

void slowOpendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  SlowFs& fs = arrive(req, kOpendir);
  int fd = ::openat(inodeOf(fs, ino).fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* stream = fd < 0 ? nullptr : ::fdopendir(fd);
  if (stream == nullptr) {
    int error = errno;
    if (fd >= 0) ::close(fd);
    fuse_reply_err(req, error);
    return;
  }
  auto* dir = new Dir{stream, 0, nullptr};
  fi->fh = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(dir));
  if (fuse_reply_open(req, fi) != 0) {
    ::closedir(stream);
    delete dir;
  }
}

void slowReaddir(fuse_req_t req, fuse_ino_t, std::size_t size, off_t offset, fuse_file_info* fi) {
  if (arrive(req, kReaddir).fail_listings) {
    fuse_reply_err(req, EIO);
    return;
  }
  Dir& dir = dirOf(fi);
  if (offset != dir.offset) {
    ::seekdir(dir.stream, offset);
    dir.offset = offset;
    dir.pending = nullptr;
  }
  std::vector<char> answer(size);
  std::size_t used = 0;
  for (;;) {
    errno = 0;
    dirent* entry = dir.pending ? dir.pending : ::readdir(dir.stream);
    if (entry == nullptr) break;
    struct stat st {};
    st.st_ino = entry->d_ino;
    st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    off_t next = ::telldir(dir.stream);
    std::size_t need = fuse_add_direntry(req, answer.data() + used, size - used, entry->d_name, &st, next);
    if (need > size - used) {
      dir.pending = entry;
      break;
    }
    used += need;
    dir.pending = nullptr;
    dir.offset = next;
  }
  if (errno != 0 && used == 0) {
    fuse_reply_err(req, errno);
  } else {
    fuse_reply_buf(req, answer.data(), used);
  }
}

void slowReleasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  arrive(req, kReleasedir);
  Dir* dir = &dirOf(fi);
  ::closedir(dir->stream);
  delete dir;
  fuse_reply_err(req, 0);
}

void slowStatfs(fuse_req_t req, fuse_ino_t ino) {
  SlowFs& fs = arrive(req, kStatfs);
  struct statvfs st {};
  if (::fstatvfs(inodeOf(fs, ino).fd, &st) != 0) {
    fuse_reply_err(req, errno);
  } else {
    fuse_reply_statfs(req, &st);
  }
}

void slowAccess(fuse_req_t req, fuse_ino_t ino, int mask) {
  SlowFs& fs = arrive(req, kAccess);
  replyResult(req, ::faccessat(AT_FDCWD, procPath(inodeOf(fs, ino).fd).c_str(), mask, 0));
}

fuse_lowlevel_ops operations() {
  fuse_lowlevel_ops ops{};
  ops.lookup = slowLookup;
  ops.forget = slowForget;
  ops.forget_multi = slowForgetMulti;
  ops.getattr = slowGetattr;
  ops.setattr = slowSetattr;
  ops.mkdir = slowMkdir;
  ops.unlink = slowUnlink;
  ops.rmdir = slowRmdir;
  ops.rename = slowRename;
  ops.open = slowOpen;
  ops.create = slowCreate;
  ops.read = slowRead;
  ops.write = slowWrite;
  ops.flush = slowFlush;
  ops.release = slowRelease;
  ops.fsync = slowFsync;
  ops.opendir = slowOpendir;
  ops.readdir = slowReaddir;
  ops.releasedir = slowReleasedir;
  ops.statfs = slowStatfs;
  ops.access = slowAccess;
  return ops;
}

// The command line: slowfs's own options and the backing directory; the
// rest is libfuse's.
struct Options {
  char* delay;
  char* backing;
  int lose_rename_answers;
  int vanish_after_rename;
  int fail_listings;
};

const fuse_opt kOptionSpecs[] = {{"--delay=%s", offsetof(Options, delay), 0},
                                 {"--lose-rename-answers", offsetof(Options, lose_rename_answers), 1},
                                 {"--vanish-after-rename", offsetof(Options, vanish_after_rename), 1},
                                 {"--fail-listings", offsetof(Options, fail_listings), 1},
                                 FUSE_OPT_END};

int takeBacking(void* data, const char* arg, int key, fuse_args*) {
  auto* options = static_cast<Options*>(data);
  if (key != FUSE_OPT_KEY_NONOPT || options->backing != nullptr) return 1;
  options->backing = ::strdup(arg);
  return 0;
}

// The delay in microseconds, or -1 when `text` is not a number of milliseconds.
long long delayMicroseconds(const char* text) {
  if (text == nullptr) return 1000;
  char* end = nullptr;
  double ms = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(ms >= 0) || ms > 1e6) return -1;
  return static_cast<long long>(ms * 1000);
}

void usage(const char* program) {
  std::printf(
      "usage: %s [--delay=MS] [--lose-rename-answers] [--vanish-after-rename] [--fail-listings] [options] BACKING "
      "MOUNTPOINT\n\n",
      program);
  std::printf("    --delay=MS             wait MS milliseconds before each answer (default 1)\n");
  std::printf("    --lose-rename-answers  answer EIO to each rename that succeeds\n");
  std::printf("    --vanish-after-rename  end at once, unanswered, after the first rename that succeeds\n");
  std::printf("    --fail-listings        answer EIO to each read of a directory's entries\n");
  fuse_cmdline_help();
  fuse_lowlevel_help();
}

// Prints the counts on each SIGUSR1, which the other threads keep blocked.
void reportOnSignal(SlowFs* fs) {
  std::thread([fs] {
    sigset_t wanted;
    sigemptyset(&wanted);
    sigaddset(&wanted, SIGUSR1);
    for (int signal; sigwait(&wanted, &signal) == 0;) printCounts(*fs);
  }).detach();
}

int serve(fuse_session* se, const fuse_cmdline_opts& cmdline) {
  if (cmdline.singlethread) return fuse_session_loop(se);
  fuse_loop_config* config = fuse_loop_cfg_create();
  fuse_loop_cfg_set_clone_fd(config, static_cast<unsigned>(cmdline.clone_fd));
  // Only what the command line gives: the rest stays libfuse's default.
  constexpr unsigned kUnset = static_cast<unsigned>(-1);
  if (cmdline.max_idle_threads != kUnset) fuse_loop_cfg_set_idle_threads(config, cmdline.max_idle_threads);
  if (cmdline.max_threads != kUnset) fuse_loop_cfg_set_max_threads(config, cmdline.max_threads);
  int result = fuse_session_loop_mt(se, config);
  fuse_loop_cfg_destroy(config);
  return result;
}

int mountAndServe(fuse_args& args, const fuse_cmdline_opts& cmdline, SlowFs& fs) {
  fuse_lowlevel_ops ops = operations();
  fuse_session* se = fuse_session_new(&args, &ops, sizeof ops, &fs);
  if (se == nullptr) return 1;
  int result = 1;
  if (fuse_set_signal_handlers(se) == 0) {
    if (fuse_session_mount(se, cmdline.mountpoint) == 0) {
      fuse_daemonize(cmdline.foreground);
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, SIGUSR1);
      pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
      reportOnSignal(&fs);
      result = serve(se, cmdline) == 0 ? 0 : 1;
      fuse_session_unmount(se);
    }
    fuse_remove_signal_handlers(se);
  }
  fuse_session_destroy(se);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // Modes come from the kernel with the caller's umask applied already.
  ::umask(0);
  fuse_args args = FUSE_ARGS_INIT(argc, argv);
  Options options{};
  fuse_cmdline_opts cmdline{};
  if (fuse_opt_parse(&args, &options, kOptionSpecs, takeBacking) != 0 || fuse_parse_cmdline(&args, &cmdline) != 0)
    return 1;
  if (cmdline.show_help || options.backing == nullptr || cmdline.mountpoint == nullptr) {
    usage(argv[0]);
    return cmdline.show_help ? 0 : 1;
  }
  auto fs = std::make_unique<SlowFs>();
  long long delay = delayMicroseconds(options.delay);
  if (delay < 0) {
    std::fprintf(stderr, "slowfs: --delay wants milliseconds, not %s\n", options.delay);
    return 1;
  }
  fs->delay = std::chrono::microseconds(delay);
  fs->lose_rename_answers = options.lose_rename_answers != 0;
  fs->vanish_after_rename = options.vanish_after_rename != 0;
  fs->fail_listings = options.fail_listings != 0;
  fs->root.fd = ::open(options.backing, O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (fs->root.fd < 0 || statOf(fs->root.fd, st) != 0) {
    std::fprintf(stderr, "slowfs: %s: %s\n", options.backing, std::strerror(errno));
    return 1;
  }
  fs->root.device = st.st_dev;
  fs->root.number = st.st_ino;
  int result = mountAndServe(args, cmdline, *fs);
  printCounts(*fs);
  std::free(cmdline.mountpoint);
  std::free(options.delay);
  std::free(options.backing);
  fuse_opt_free_args(&args);
  return result;
}
