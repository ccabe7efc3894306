// One round of the no-lost-photos check: K photonym processes at once over
// one folder of N files, many of which map to the same target names, while an
// intruder keeps creating files at target names. Afterwards every photo exists
// exactly once with its bytes unchanged, no intruder file was replaced, and
// what each run reported agrees with what the directory holds.
#ifndef PHOTONYM_TESTS_STRESS_ROUND_H
#define PHOTONYM_TESTS_STRESS_ROUND_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/sandbox.h"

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
//
// Each file is made under flock(LOCK_EX) on a descriptor of the directory: the
// lock that photonym holds from its test of a new name to its rename() where
// the file system has no no-replace rename (FUSE and network file systems). A
// program that made the name without the lock in the instant between that test
// and the rename would have its file replaced, by photonym as by mv or any
// other tool; with the lock, the round's check is exact there too. Where
// photonym renames with renameat2(RENAME_NOREPLACE) it takes no lock, and the
// intruder's lock changes nothing: the atomic rename still meets the intruder.
inline pid_t spawnIntruder(const fs::path& dir, const fs::path& log) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGTERM, [](int) { intruderStopped = 1; });
    std::mt19937 random(static_cast<unsigned>(getpid()));
    FILE* made = std::fopen(log.c_str(), "w");
    int directory = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int k = 0; made && directory >= 0 && !intruderStopped && k < 100000; ++k) {
      char target[32];
      int minute = std::uniform_int_distribution<int>(0, 1)(random);
      std::snprintf(target, sizeof target, "2013-05-12_142%d-%03d.jpg", minute ? 2 : 3,
                    std::uniform_int_distribution<int>(0, 12)(random));
      std::string body = "intruder " + std::to_string(k);
      // As in photonym, a file system that refuses the lock still gets the file.
      bool locked = flock(directory, LOCK_EX) == 0;
      int fd = openat(directory, target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      ssize_t written = -1;
      if (fd >= 0) {
        written = write(fd, body.data(), body.size());
        close(fd);
      }
      if (locked) flock(directory, LOCK_UN);
      if (written == static_cast<ssize_t>(body.size())) {
        std::fprintf(made, "%s\t%s\n", target, body.c_str());
        std::fflush(made);
      }
      usleep(50);
    }
    _exit(0);
  }
  return pid;
}

// What a round did: the photos it made, the files the intruder made (both by
// name in the directory), and the record of each run that renamed, its
// standard output and error in one log.
struct Round {
  std::map<std::string, std::string> photos;
  std::map<std::string, std::string> intruded;
  std::vector<std::string> records;
  // fusefat hands a reader zeros for a file of a folder in which another file
  // is being renamed; a run may then take a photo for no JPEG and leave it.
  bool zerosWhileRenaming = false;
};

// Makes the photos in `box`, runs K photonym processes over them at once
// beside the intruder, and collects what they did. `written` is called once
// the photos are made.
inline Round playRound(
    const Sandbox& box, int processes, int files, std::mt19937& random, const std::function<void()>& written = [] {}) {
  namespace fs = std::filesystem;
  Round round;
  round.photos = makePhotos(files);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : round.photos) {
    box.write(name, bytes, fs::perms(0600));
    names.push_back(name);
  }
  written();
  // The round's own logs lie apart from the directory under test, which may
  // be on a file system that writes them badly: rclone without a cache fails
  // the writes to a new file beside the folder in which the runs rename with
  // EBADF, from the first one on (for photonym's record as for sh's echo).
  const Sandbox notes;
  fs::path log = notes.root() / "intruder.log";
  pid_t intruder = spawnIntruder(box.dir(), log);
  std::vector<pid_t> runs;
  std::vector<fs::path> records;
  for (int p = 0; p < processes; ++p) {
    std::shuffle(names.begin(), names.end(), random);
    std::vector<std::string> args = names;
    Launch how;
    if (p % 3 == 1) {
      args.insert(args.begin(), "-p");
    } else {
      how.out = notes.root() / ("run" + std::to_string(p) + ".log");
      how.errToOut = true;
      records.push_back(how.out);
    }
    runs.push_back(spawnPhotonym(box.dir(), args, how));
  }
  std::vector<int> statuses;
  for (pid_t pid : runs) statuses.push_back(waitFor(pid, std::chrono::seconds(300)));
  kill(intruder, SIGTERM);
  waitpid(intruder, nullptr, 0);

  std::istringstream lines(readAll(log));
  for (std::string line; std::getline(lines, line);) {
    std::size_t tab = line.find('\t');
    round.intruded[line.substr(0, tab)] = line.substr(tab + 1);
  }
  for (const fs::path& record : records) round.records.push_back(readAll(record));
  for (std::size_t p = 0, r = 0; p < runs.size(); ++p) {
    bool recorded = p % 3 != 1;
    std::string record = recorded ? round.records[r++] : "";
    if (record.size() > 2000) record = "..." + record.substr(record.size() - 2000);
    EXPECT_EQ(statuses[p], 0) << "run " << p << (recorded ? ", whose record ends:\n" + record : "");
  }
  return round;
}

// The photo whose name ends the line, after a space: a name may hold spaces.
inline std::string photoNamedAtTheEnd(const std::string& line, const std::map<std::string, std::string>& photos) {
  for (std::size_t space = line.find(' '); space != std::string::npos; space = line.find(' ', space + 1)) {
    std::string name = line.substr(space + 1);
    if (photos.count(name)) return name;
  }
  return line.substr(line.rfind(' ') + 1);
}

// Checks one run's record against what the directory holds after the round.
// A photo's old name never comes back once it is renamed, so a photo still
// under it was there all along: for such a photo the run must have found its
// new name taken. A rename the record gives as done must have put the photo at
// its new name. The only rename error a round may cause is a photo that
// another run renamed first.
inline void checkRecord(const Round& round, const std::map<std::string, std::string>& listing,
                        const std::string& record) {
  auto holds = [&](const std::string& name, const std::string& bytes) {
    auto found = listing.find(name);
    return found != listing.end() && found->second == bytes;
  };
  std::vector<std::string> lines;
  std::istringstream in(record);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::set<std::string> told;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    std::size_t arrow = line.find("-> ");
    if (line.rfind("IGNORE: ", 0) == 0) {
      std::string name = photoNamedAtTheEnd(line, round.photos);
      told.insert(name);
      bool misread = round.zerosWhileRenaming && line == "IGNORE: data is not a jpg file, " + name;
      EXPECT_FALSE(round.photos.count(name) && holds(name, round.photos.at(name)) && !misread)
          << name << " was there all along, but a run said: " << line;
      continue;
    }
    if (arrow == std::string::npos) {
      ADD_FAILURE() << "a line that follows no file's line: " << line;
      continue;
    }
    std::string from = line.substr(0, arrow), to = line.substr(arrow + 3);
    told.insert(from);
    const std::string& bytes = round.photos.at(from);
    const std::string next = k + 1 < lines.size() ? lines[k + 1] : "";
    if (next == "ERROR: file " + to + " already exists") {
      EXPECT_TRUE(listing.count(to)) << from << ": " << to << " was taken, and is no longer there";
      ++k;
    } else if (next.rfind("rename error: ", 0) == 0) {
      EXPECT_EQ(next, "rename error: No such file or directory") << from << "-> " << to;
      EXPECT_FALSE(holds(from, bytes)) << from << " was there all along, but a run said: " << next;
      ++k;
    } else if (next.rfind("WARNING: ", 0) == 0) {
      // Another run renamed the photo to the same name first: it has that name.
      EXPECT_EQ(next, "WARNING: the rename took effect, though the file system answered: No such file or directory")
          << from << "-> " << to;
      EXPECT_TRUE(holds(to, bytes)) << "a run said " << line << ", and " << to << " does not hold the photo";
      ++k;
    } else {
      EXPECT_TRUE(holds(to, bytes)) << "a run said " << line << ", and " << to << " does not hold the photo";
      EXPECT_FALSE(listing.count(from)) << "a run said " << line << ", and " << from << " is still there";
    }
  }
  for (const auto& [name, bytes] : round.photos) EXPECT_TRUE(told.count(name)) << "a run said nothing of " << name;
}

// Checks the outcome of a round in a listing of its directory (through a
// mount, or in the store beneath one).
inline void checkRound(const Round& round, const std::map<std::string, std::string>& listing) {
  std::multiset<std::uint64_t> want, have;
  for (const auto& [name, bytes] : round.photos) want.insert(hashOf(bytes));
  for (const auto& [name, body] : round.intruded) want.insert(hashOf(body));
  std::string unexpected, missing;
  for (const auto& [name, bytes] : listing) {
    have.insert(hashOf(bytes));
    if (want.count(hashOf(bytes)) == 0) unexpected += " " + name;
  }
  for (const auto& [name, bytes] : round.photos)
    if (have.count(hashOf(bytes)) == 0) missing += " " + name;
  EXPECT_TRUE(have == want) << "every photo and every intruder file exactly once; missing:" << missing
                            << "; unexpected:" << unexpected << "; files " << have.size() << ", expected "
                            << want.size();
  for (const auto& [name, body] : round.intruded) {
    auto found = listing.find(name);
    EXPECT_TRUE(found != listing.end() && found->second == body) << "the intruder's " << name;
  }
  for (const std::string& record : round.records) checkRecord(round, listing, record);
}

// Runs one round in `box` and checks its outcome; returns the number of
// files the intruder made.
inline std::size_t runRound(const Sandbox& box, int processes, int files, std::mt19937& random) {
  Round round = playRound(box, processes, files, random);
  checkRound(round, box.listing());
  return round.intruded.size();
}

}  // namespace photonymtest

#endif
