// The floors that photonym is measured against, per file named on the command
// line and nothing else:
//   floor read N FILE...              open, read the first N bytes, close
//   floor parallel K N FILE...        the same reads with K in flight: K threads
//                                     take the files in the order given
//   floor rename FILE...              open, read 4 KiB, close, and rename the file
//                                     with renameat2(RENAME_NOREPLACE) to a new name
//                                     as long as photonym's (YYYY-MM-DD_HHMM-NNN.jpg),
//                                     in its directory
//   floor lstat-rename FILE...        open, read 4 KiB, close, lstat of the new name
//                                     and rename(): the least a program can do that
//                                     checks the name is free on a file system
//                                     without a no-replace rename (FAT, exFAT, FUSE)
//   floor bare-rename FILE...         renameat2(RENAME_NOREPLACE) alone, to such a
//                                     name: the least that renaming files costs, as
//                                     a photo's companions are renamed, unread
//   floor bare-lstat-rename FILE...   lstat of the new name and rename() alone: the
//                                     same where no no-replace rename is had
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kHeaderBytes = 4096;

long readFirst(const char* path, std::vector<char>& buffer) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  ssize_t got = read(fd, buffer.data(), buffer.size());
  close(fd);
  return got > 0 ? got : 0;
}

// The directory part of `path` and a name of 23 characters, numbered.
std::string newName(const char* path, int k) {
  const char* slash = std::strrchr(path, '/');
  std::string dir = slash ? std::string(path, static_cast<std::size_t>(slash - path + 1)) : "";
  char name[32];
  std::snprintf(name, sizeof name, "renamed-%011d.jpg", k);
  return dir + name;
}

long readAll(char** files, int count, std::size_t bytes) {
  std::vector<char> buffer(bytes);
  long total = 0;
  for (int k = 0; k < count; ++k) total += readFirst(files[k], buffer);
  return total;
}

// Each thread takes the next file not yet taken, so that the reads start in
// the order of the files and never more than `threads` are in flight.
long readAllInParallel(char** files, int count, std::size_t bytes, unsigned threads) {
  std::atomic<int> next{0};
  std::atomic<long> total{0};
  std::vector<std::thread> readers;
  for (unsigned t = 0; t < threads; ++t) {
    readers.emplace_back([&] {
      std::vector<char> buffer(bytes);
      long mine = 0;
      for (int k; (k = next.fetch_add(1)) < count;) mine += readFirst(files[k], buffer);
      total += mine;
    });
  }
  for (std::thread& reader : readers) reader.join();
  return total;
}

long renameAll(char** files, int count, int firstNumber) {
  std::vector<char> buffer(kHeaderBytes);
  long total = 0;
  for (int k = 0; k < count; ++k) {
    total += readFirst(files[k], buffer);
    std::string to = newName(files[k], firstNumber + k);
    if (renameat2(AT_FDCWD, files[k], AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) std::perror("renameat2");
  }
  return total;
}

long renameBare(char** files, int count, int firstNumber) {
  for (int k = 0; k < count; ++k) {
    std::string to = newName(files[k], firstNumber + k);
    if (renameat2(AT_FDCWD, files[k], AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) std::perror("renameat2");
  }
  return count;
}

long lstatRenameBare(char** files, int count, int firstNumber) {
  for (int k = 0; k < count; ++k) {
    std::string to = newName(files[k], firstNumber + k);
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) {
      std::fprintf(stderr, "%s: exists\n", to.c_str());
    } else if (std::rename(files[k], to.c_str()) != 0) {
      std::perror("rename");
    }
  }
  return count;
}

long lstatRenameAll(char** files, int count, int firstNumber) {
  std::vector<char> buffer(kHeaderBytes);
  long total = 0;
  for (int k = 0; k < count; ++k) {
    total += readFirst(files[k], buffer);
    std::string to = newName(files[k], firstNumber + k);
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) {
      std::fprintf(stderr, "%s: exists\n", to.c_str());
    } else if (errno != ENOENT) {
      std::perror("lstat");
    } else if (std::rename(files[k], to.c_str()) != 0) {
      std::perror("rename");
    }
  }
  return total;
}

// A count of 1 or more, or 0 when `text` is not one.
unsigned long positive(const char* text) {
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  return *text != '\0' && *end == '\0' ? value : 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: floor read BYTES FILE... | floor parallel THREADS BYTES FILE... |\n"
               "       floor rename FILE... | floor lstat-rename FILE... |\n"
               "       floor bare-rename FILE... | floor bare-lstat-rename FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string_view mode = argv[1];
  long total = 0;
  // The new names are numbered by the file's place among the arguments, as
  // they always were.
  if (mode == "read" && argc > 2 && positive(argv[2]) > 0) {
    total = readAll(argv + 3, argc - 3, positive(argv[2]));
  } else if (mode == "parallel" && argc > 3 && positive(argv[2]) > 0 && positive(argv[3]) > 0) {
    total = readAllInParallel(argv + 4, argc - 4, positive(argv[3]), static_cast<unsigned>(positive(argv[2])));
  } else if (mode == "rename") {
    total = renameAll(argv + 2, argc - 2, 2);
  } else if (mode == "bare-rename") {
    total = renameBare(argv + 2, argc - 2, 2);
  } else if (mode == "bare-lstat-rename") {
    total = lstatRenameBare(argv + 2, argc - 2, 2);
  } else if (mode == "lstat-rename") {
    total = lstatRenameAll(argv + 2, argc - 2, 2);
  } else {
    return usage();
  }
  std::printf("%ld\n", total);
  return 0;
}
