// The names of a folder's files and links on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/folder_names.h"
#include "posix_rename.h"

namespace {

// The type of the entry `name` of the folder `dir` as readdir() gave it. A
// file system that gives no type (DT_UNKNOWN) is asked about the entry
// itself, not followed.
unsigned char type_of(int dir, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type;
  struct stat st {};
  if (::fstatat(dir, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (S_ISREG(st.st_mode)) return DT_REG;
  return S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
}

}  // namespace

FolderNames names_of_files_and_links(std::string_view directory) {
  FolderNames listed;
  FolderHold folder = folder_for(directory);
  int dir = folder ? folder->readable() : -1;
  // A descriptor of its own: readdir() moves the one it reads.
  int fd = dir < 0 ? -1 : ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!listing) {
    listed.error = errno;
    if (fd >= 0) ::close(fd);
    return listed;
  }
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(listing);
    if (!entry) {
      listed.error = errno;
      break;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = type_of(::dirfd(listing), *entry);
    (type == DT_REG || type == DT_LNK ? listed.names : listed.others).emplace_back(name);
    if (type == DT_LNK) listed.links.emplace_back(name);
  }
  ::closedir(listing);
  std::sort(listed.names.begin(), listed.names.end());
  std::sort(listed.others.begin(), listed.others.end());
  std::sort(listed.links.begin(), listed.links.end());
  return listed;
}
