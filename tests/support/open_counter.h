// Counts the opens of files through inotify, for the tests that must show a
// file was not opened (ahead of its turn, or at all).
#ifndef PHOTONYM_TESTS_OPEN_COUNTER_H
#define PHOTONYM_TESTS_OPEN_COUNTER_H

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace photonymtest {

// Counts the opens of files, through inotify, while it lives.
class OpenCounter {
 public:
  OpenCounter() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenCounter() { close(fd_); }
  void watch(const std::filesystem::path& path) {
    watches_[inotify_add_watch(fd_, path.c_str(), IN_OPEN)] = path.filename();
  }
  // How often each watched file was opened.
  std::map<std::string, int> opens() {
    std::map<std::string, int> count;
    for (auto& [wd, name] : watches_) count[name] = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(fd_, events, sizeof events)) > 0;) {
      for (char* p = events; p < events + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->mask & IN_OPEN) ++count[watches_[e->wd]];
        p += sizeof(inotify_event) + e->len;
      }
    }
    return count;
  }

 private:
  int fd_;
  std::map<int, std::string> watches_;
};

}  // namespace photonymtest

#endif
