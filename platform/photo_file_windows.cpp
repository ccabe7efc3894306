// The photo file on Windows. File names arrive as UTF-8 and are used
// as UTF-16; the photo is renamed through the handle it was read from, which
// can neither replace another file nor rename a file that took its name.
// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/names.h"
#include "platform/photo_file.h"
#include "windows_errors.h"
#include "windows_text.h"

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity(info.dwVolumeSerialNumber,
                      static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow);
}

long long size_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return static_cast<long long>(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
}

constexpr DWORD kPollMs = 10;

HANDLE open_for(const std::wstring& name, DWORD access) {
  // Others may go on reading, writing and renaming the file meanwhile; backup
  // semantics open a directory too, which then fails to read, as on POSIX.
  return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// True when `name` is the photo itself (its own name, or the same name in
// other letter case): a rename to it would succeed without changing anything.
bool names_the_photo(const std::wstring& name, const FileIdentity& photo) {
  HANDLE h = open_for(name, 0);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  bool same = GetFileInformationByHandle(h, &info) && identity_of(info).may_be(photo);
  CloseHandle(h);
  return same;
}

// Waits until the pipe `h` holds something to read, for at most the idle
// limit: a pipe whose writer writes nothing does not make the run wait.
bool pipe_gives_more_within_the_idle_limit(HANDLE h) {
  for (DWORD waited = 0;; waited += kPollMs) {
    DWORD available = 0;
    if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) return true;  // ReadFile tells why
    if (available > 0) return true;
    if (waited >= static_cast<DWORD>(PhotoFile::kIdleLimitMs)) return false;
    Sleep(kPollMs);
  }
}

}  // namespace

PhotoFile::~PhotoFile() { close(); }

void PhotoFile::close() {
  if (native_ != -1) CloseHandle(as_handle(native_));
  native_ = -1;
  held_ = false;
  name_missing_ = directory_missing_ = false;
}

namespace {

// After an open of `name` that failed with `error`: 1 where nothing is at
// the name, not even a symbolic link that leads nowhere (which the open
// follows, and a look at the name does not), 2 where its directory is not
// there either (or is no directory), 0 otherwise.
int what_is_missing(const std::wstring& name, DWORD error) {
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return 0;
  if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
  DWORD look = GetLastError();
  return look == ERROR_PATH_NOT_FOUND ? 2 : look == ERROR_FILE_NOT_FOUND ? 1 : 0;
}

}  // namespace

bool PhotoFile::open(const char* path) {
  close();
  std::wstring name = system_path(path);
  HANDLE h = INVALID_HANDLE_VALUE;
  // DELETE to rename through the handle, FILE_WRITE_ATTRIBUTES to clear the
  // read-only attribute; a file that refuses them is still read.
  if (for_rename_) h = open_for(name, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) h = open_for(name, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    int missing = what_is_missing(name, error);
    name_missing_ = missing > 0;
    directory_missing_ = missing == 2;
    errno = errno_for(error);
    return false;
  }
  native_ = reinterpret_cast<std::intptr_t>(h);
  BY_HANDLE_FILE_INFORMATION info{};
  identity_ = {};
  volume_known_ = false;
  regular_ = false;
  size_ = -1;
  readable_by_all_ = false;
  through_link_ = false;
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info)) {
    regular_ = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    size_ = size_of(info);
    identity_ = identity_of(info);
    volume_ = info.dwVolumeSerialNumber;
    volume_known_ = true;
    readable_by_all_ = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  }
  return true;
}

// Windows renames through a handle: the entry itself is opened, a link as
// a link, for the rename alone.
bool PhotoFile::hold_entry(const char* path) {
  close();
  std::wstring name = system_path(path);
  HANDLE h = CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    int missing = what_is_missing(name, error);
    name_missing_ = missing > 0;
    directory_missing_ = missing == 2;
    errno = errno_for(error);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  bool told = GetFileInformationByHandle(h, &info) != 0;
  // A directory put at the name since it was listed is no companion (a link
  // to one, a reparse point, is a link).
  if (told && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    CloseHandle(h);
    errno = EISDIR;
    return false;
  }
  native_ = reinterpret_cast<std::intptr_t>(h);
  held_ = true;
  identity_ = {};
  volume_known_ = false;
  regular_ = false;
  size_ = -1;
  readable_by_all_ = true;  // its attributes are left as they are
  through_link_ = false;
  if (told) {
    regular_ = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    size_ = size_of(info);
    identity_ = identity_of(info);
    volume_ = info.dwVolumeSerialNumber;
    volume_known_ = true;
  }
  return true;
}

long long PhotoFile::size() { return regular_ ? size_ : -1; }

std::size_t PhotoFile::read(char* into, std::size_t n) {
  HANDLE h = as_handle(native_);
  // A character device (a console, a serial port, a printer) is never read:
  // a read of it waits, with no limit, until someone types or a line brings
  // something. (Each question about the kind of file is a call to the file
  // system: a regular file is asked none.)
  DWORD type = regular_ ? FILE_TYPE_DISK : GetFileType(h);
  if (type == FILE_TYPE_CHAR) return 0;
  bool pipe = type == FILE_TYPE_PIPE;
  std::size_t got = 0;
  while (got < n) {
    if (pipe && !pipe_gives_more_within_the_idle_limit(h)) break;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - got, 1u << 30));
    DWORD r = 0;
    if (!ReadFile(h, into + got, chunk, &r, nullptr) || r == 0) break;
    got += r;
  }
  return got;
}

// The handle stays open for the rename, unless there will be none.
void PhotoFile::done_reading() {
  if (!for_rename_) close();
}

namespace {

// The path of the open file `handle` as the system names it (\\?\ first),
// or empty where the file system cannot tell.
std::wstring final_path_of(HANDLE handle) {
  DWORD n = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  if (n == 0) return {};
  std::wstring path(n, L'\0');
  n = GetFinalPathNameByHandleW(handle, path.data(), n, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  return path;
}

// Where the last component of `path` begins: after its last separator.
std::size_t last_component_at(std::wstring_view path) {
  std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring_view::npos ? 0 : separator + 1;
}

// As the file system compares names: letters in either case.
bool same_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The directory that the directory part of `name` names now, as the system
// names it, with a separator at its end; empty where it cannot be told.
std::wstring directory_now(const char* name) {
  HANDLE h = open_for(system_path(where_it_lies(name).directory), 0);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::wstring directory = final_path_of(h);
  CloseHandle(h);
  if (!directory.empty() && directory.back() != L'\\') directory += L'\\';
  return directory;
}

// The directory that the directory part of `name` named when it was first
// looked at for the thread's last run of names in it, as directory_now
// tells it: a run renames photo after photo in one folder, and a look for
// each would cost the rename as much again. (A folder swapped meanwhile
// then still leads to the photo's own folder, where POSIX renames it too.)
std::wstring directory_named_by(const char* name) {
  thread_local std::string last;
  thread_local std::wstring last_directory;
  std::string_view directory = where_it_lies(name).directory;
  if (last_directory.empty() || directory != last) {
    last_directory = directory_now(name);
    last.assign(directory);
  }
  return last_directory;
}

// The name of the entry at `name` in its directory, as the directory lists
// it: the long name where `name` gives the 8.3 one, and a symbolic link's
// own where the system follows links to the file. Empty where none is.
std::wstring listed_name(const char* name) {
  WIN32_FIND_DATAW entry;
  HANDLE search =
      FindFirstFileExW(system_path(name).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  return entry.cFileName;
}

// Whether `name` is the entry of the photo, whose path is `photo`, in the
// photo's own directory, and not a symbolic link to it (which a system may
// follow without a word: wine shows a POSIX link as the file it leads to).
// The directory is listed only where the name differs from the photo's.
bool is_the_photos_own_entry(const char* name, std::wstring_view photo) {
  std::size_t at = last_component_at(photo);
  std::wstring directory = directory_named_by(name);
  if (directory.empty() || !same_name(directory, photo.substr(0, at))) return false;
  return same_name(wide(where_it_lies(name).name), photo.substr(at)) || same_name(listed_name(name), photo.substr(at));
}

// The symbolic link at `name`, opened itself (not the file it leads to) to be
// renamed, or INVALID_HANDLE_VALUE where none is: a system that follows the
// link without showing it opens the file it leads to instead.
HANDLE open_the_link(const char* name) {
  HANDLE h = CreateFileW(system_path(name).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag.ReparseTag)) {
    return h;
  }
  CloseHandle(h);
  return INVALID_HANDLE_VALUE;
}

// Gives the file open as `handle` the path `target`, never replacing a file.
bool rename_to(HANDLE handle, const std::wstring& target) {
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.data(), info->FileNameLength);
  return SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

}  // namespace

// The photo is renamed through its own handle, in its own directory as the
// system names the open photo. A photo named through a symbolic link is
// renamed as on POSIX: the link gets the new name, in its own directory.
// Where the system follows the link without showing it, the link cannot be
// renamed itself, and a rename through the handle would take the photo out
// of its directory: it is refused (EXDEV).
int PhotoFile::rename(const char* from, const char* to) {
  if (native_ == -1) {
    errno = EBADF;
    return -1;
  }
  if (where_it_lies(from).directory != where_it_lies(to).directory) {
    errno = EXDEV;
    return -1;
  }
  std::wstring photo = final_path_of(as_handle(native_));
  std::wstring last = wide(where_it_lies(to).name);
  if (photo.empty() || is_the_photos_own_entry(from, photo)) {
    std::wstring target = photo.empty() ? system_path(to) : photo.substr(0, last_component_at(photo)) + last;
    if (volume_known_ && names_the_photo(target, identity_)) {
      errno = EEXIST;
      return -1;
    }
    if (rename_to(as_handle(native_), target)) return 0;
    errno = errno_for(GetLastError());
    return -1;
  }
  through_link_ = true;
  HANDLE link = open_the_link(from);
  std::wstring directory = directory_now(from);
  if (link == INVALID_HANDLE_VALUE || directory.empty()) {
    if (link != INVALID_HANDLE_VALUE) CloseHandle(link);
    errno = EXDEV;
    return -1;
  }
  bool renamed = rename_to(link, directory + last);
  DWORD error = GetLastError();
  CloseHandle(link);
  if (renamed) return 0;
  errno = errno_for(error);
  return -1;
}

namespace {

// The path of `name` where the looks after a failed rename find it: in the
// photo's own directory, or, for a photo named through a link, where the
// link lies.
std::wstring where_to_look(HANDLE photo, const char* name, bool through_link) {
  std::wstring path = through_link ? std::wstring() : final_path_of(photo);
  if (path.empty()) return system_path(name);
  return path.substr(0, last_component_at(path)) + wide(where_it_lies(name).name);
}

}  // namespace

namespace {

bool names_nothing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

bool PhotoFile::is_own_entry(const char*, const char* name) const {
  return volume_known_ && names_the_photo(system_path(name), identity_);
}

int PhotoFile::anything_at(const char* name) const {
  if (GetFileAttributesW(where_to_look(as_handle(native_), name, through_link_).c_str()) != INVALID_FILE_ATTRIBUTES)
    return 1;
  return names_nothing(GetLastError()) ? 0 : -1;
}

int PhotoFile::photo_at(const char* name, std::string_view head) const {
  HANDLE h = CreateFileW(where_to_look(as_handle(native_), name, through_link_).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return names_nothing(GetLastError()) ? 0 : -1;
  BY_HANDLE_FILE_INFORMATION info{};
  int same = 0;
  if (!GetFileInformationByHandle(h, &info)) {
    same = -1;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    same = volume_known_ && identity_of(info).may_be(identity_);
    if (!same && regular_ && !head.empty() && size_of(info) == size_) {
      std::vector<char> there(head.size());
      DWORD got = 0;
      same = ReadFile(h, there.data(), static_cast<DWORD>(head.size()), &got, nullptr) && got == head.size() &&
             std::string_view(there.data(), got) == head;
    }
  }
  CloseHandle(h);
  return same;
}

bool PhotoFile::open_regular(const char* path) {
  close();
  DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = errno_for(GetLastError());
    return false;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0) {
    if (!open(path)) return false;
    if (regular_) return true;
  }
  close();
  errno = 0;
  return false;
}

std::string link_target(const char*) { return {}; }

FileIdentity FileIdentity::of_directory(std::string_view directory) {
  HANDLE h = open_for(system_path(directory), 0);
  if (h == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  bool known = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
  return known ? identity_of(info) : FileIdentity();
}

FileIdentity FileIdentity::of_file(std::string_view name) {
  HANDLE h = open_for(system_path(name), 0);
  if (h == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return known ? identity_of(info) : FileIdentity();
}

FileKind kind_of(const char* name) {
  DWORD attributes = GetFileAttributesW(system_path(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return names_nothing(GetLastError()) ? FileKind::kNothing : FileKind::kUnknown;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kDirectory;
  return attributes & FILE_ATTRIBUTE_DEVICE ? FileKind::kOther : FileKind::kRegular;
}

bool out_of_files(int error) { return error == EMFILE || error == ENFILE; }

// Windows sets no small limit on the handles a process holds.
int room_for_files(int wanted) { return wanted > 0 ? wanted : 0; }

// Windows' meaning of mode 0644 is a file that may be written: the read-only
// attribute is cleared, through the handle of the photo, on it alone.
void PhotoFile::make_readable_by_all() {
  if (native_ == -1 || readable_by_all_ || through_link_) return;
  HANDLE h = as_handle(native_);
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) return;
  basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = 0;  // 0: leave the times as they are
  basic.LastWriteTime.QuadPart = basic.ChangeTime.QuadPart = 0;
  basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  (void)SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
}
