// One round of the no-lost-photos check: K photonym processes at once over
// one folder of N files, many of which map to the same target names, while an
// intruder keeps creating files at target names. Afterwards every photo exists
// exactly once with its bytes unchanged, and no intruder file was replaced.
#ifndef PHOTONYM_TESTS_STRESS_ROUND_H
#define PHOTONYM_TESTS_STRESS_ROUND_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sandbox.h"

namespace photonymtest {

inline std::uint64_t hashOf(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

inline const char* const kDates[] = {"2013:05:12 14:22:33", "2013:05:12 14:22:59", "2014:07:19 18:03:12"};

// The photos of one round: names that share their last three digits, and names
// without digits that each process numbers with its own counter.
inline std::map<std::string, std::string> makePhotos(int n) {
  std::map<std::string, std::string> photos;
  for (int k = 0; k < n; ++k) {
    exiftest::Exif exif(k % 2 == 0);
    exif.ifd0.ascii(0x010E, "photo " + std::to_string(k));
    exif.exifIfd().ascii(0x9003, kDates[k % 3], true);
    char name[64];
    if (k % 4 == 3) {
      std::snprintf(name, sizeof name, "holiday%c%d.jpg", 'a' + k % 26, k);
    } else {
      std::snprintf(name, sizeof name, "cam%d_%04d.jpg", k % 5, k / 5 % 8);
    }
    photos[name] = exiftest::jpeg(exif.data());
  }
  return photos;
}

inline volatile sig_atomic_t intruderStopped = 0;

// Creates files at target names, never replacing one, until SIGTERM; writes
// the name and body of each file it made to `log`, a line each.
inline pid_t spawnIntruder(const fs::path& dir, const fs::path& log) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGTERM, [](int) { intruderStopped = 1; });
    std::mt19937 random(static_cast<unsigned>(getpid()));
    FILE* made = std::fopen(log.c_str(), "w");
    for (int k = 0; made && !intruderStopped && k < 100000; ++k) {
      char target[32];
      int minute = std::uniform_int_distribution<int>(0, 1)(random);
      std::snprintf(target, sizeof target, "2013-05-12_142%d-%03d.jpg", minute ? 2 : 3,
                    std::uniform_int_distribution<int>(0, 12)(random));
      std::string name = (dir / target).string();
      int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd >= 0) {
        std::string body = "intruder " + std::to_string(k);
        ssize_t written = write(fd, body.data(), body.size());
        close(fd);
        if (written == static_cast<ssize_t>(body.size())) std::fprintf(made, "%s\t%s\n", name.c_str(), body.c_str());
        std::fflush(made);
      }
      usleep(50);
    }
    _exit(0);
  }
  return pid;
}

// Runs one round in `box` and checks its outcome; returns the number of
// files the intruder made.
inline std::size_t runRound(const Sandbox& box, int processes, int files, std::mt19937& random) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> photos = makePhotos(files);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : photos) {
    box.write(name, bytes, fs::perms(0600));
    names.push_back(name);
  }
  fs::path log = box.root() / "intruder.log";
  pid_t intruder = spawnIntruder(box.dir(), log);
  std::vector<pid_t> runs;
  for (int p = 0; p < processes; ++p) {
    std::shuffle(names.begin(), names.end(), random);
    std::vector<std::string> args = names;
    if (p % 3 == 1) args.insert(args.begin(), "-p");
    runs.push_back(spawnPhotonym(box.dir(), args, {}));
  }
  for (pid_t pid : runs) EXPECT_EQ(waitFor(pid, std::chrono::seconds(300)), 0);
  kill(intruder, SIGTERM);
  waitpid(intruder, nullptr, 0);

  std::multiset<std::uint64_t> want, have;
  for (const auto& [name, bytes] : photos) want.insert(hashOf(bytes));
  std::map<std::string, std::string> intruded;
  std::istringstream lines(readAll(log));
  for (std::string line; std::getline(lines, line);) {
    std::size_t tab = line.find('\t');
    intruded[line.substr(0, tab)] = line.substr(tab + 1);
    want.insert(hashOf(line.substr(tab + 1)));
  }
  std::string unexpected, missing;
  for (const auto& [name, bytes] : box.listing()) {
    have.insert(hashOf(bytes));
    if (want.count(hashOf(bytes)) == 0) unexpected += " " + name;
  }
  for (const auto& [name, bytes] : photos)
    if (have.count(hashOf(bytes)) == 0) missing += " " + name;
  EXPECT_TRUE(have == want) << "every photo and every intruder file exactly once; missing:" << missing
                            << "; unexpected:" << unexpected << "; files " << have.size() << ", expected "
                            << want.size();
  for (const auto& [path, body] : intruded) EXPECT_EQ(readAll(path), body) << path;
  return intruded.size();
}

}  // namespace photonymtest

#endif
