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

// Whether the entry `name` of the folder `dir`, of the type readdir() gave,
// is a regular file or a symbolic link. A file system that gives no type
// (DT_UNKNOWN) is asked about the entry itself, not followed.
bool is_file_or_link(int dir, const dirent& entry) {
  if (entry.d_type == DT_REG || entry.d_type == DT_LNK) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  struct stat st {};
  return ::fstatat(dir, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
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
    (is_file_or_link(::dirfd(listing), *entry) ? listed.names : listed.others).emplace_back(name);
  }
  ::closedir(listing);
  std::sort(listed.names.begin(), listed.names.end());
  std::sort(listed.others.begin(), listed.others.end());
  return listed;
}
