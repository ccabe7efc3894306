// A low limit of open files, for the tests of what the process may still
// open: a few descriptors above the highest one in use.
#ifndef PHOTONYM_TESTS_FILE_LIMIT_H
#define PHOTONYM_TESTS_FILE_LIMIT_H

#include <fcntl.h>
#include <sys/resource.h>

namespace photonymtest {

// Whether `fd` is an open descriptor (one open for search alone too).
inline bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// The soft limit of open files set `above` the highest descriptor in use
// (below 1024) while it lives; restore() or its end sets the old one back.
class LowFileLimit {
 public:
  explicit LowFileLimit(int above) {
    if (getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
    int highest = 0;
    for (int fd = 0; fd < 1024; ++fd)
      if (isOpen(fd)) highest = fd;
    limit_ = highest + above;
    struct rlimit low = saved_;
    low.rlim_cur = static_cast<rlim_t>(limit_);
    set_ = setrlimit(RLIMIT_NOFILE, &low) == 0;
  }
  ~LowFileLimit() { restore(); }
  LowFileLimit(const LowFileLimit&) = delete;
  LowFileLimit& operator=(const LowFileLimit&) = delete;

  bool set() const { return set_; }
  // The descriptors below the limit that are not open, as they stand now.
  int free() const {
    int free = 0;
    for (int fd = 0; fd < limit_; ++fd) free += !isOpen(fd);
    return free;
  }
  // True where the old limit is set again.
  bool restore() {
    if (!set_) return true;
    set_ = false;
    return setrlimit(RLIMIT_NOFILE, &saved_) == 0;
  }

 private:
  struct rlimit saved_ {};
  int limit_ = 0;
  bool set_ = false;
};

}  // namespace photonymtest

#endif
