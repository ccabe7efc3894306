// The names of a folder's files and links on Windows, as the folder lists
// them in UTF-16, given back in WTF-8 (windows_text.h).
// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/folder_names.h"
#include "windows_errors.h"
#include "windows_text.h"

namespace {

// A symbolic link or a junction, which a listing shows as the link itself.
bool is_link(const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(entry.dwReserved0);
}

bool is_file_or_link(const WIN32_FIND_DATAW& entry) {
  if (is_link(entry)) return true;
  return (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

FolderNames names_of_files_and_links(std::string_view directory) {
  FolderNames listed;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileExW(system_path(std::string(directory) + "*").c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // An empty folder lists no file, not even "." at a drive's root.
    if (error != ERROR_FILE_NOT_FOUND) listed.error = errno_for(error);
    return listed;
  }
  do {
    std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    (is_file_or_link(entry) ? listed.names : listed.others).push_back(narrow(name));
    if (is_link(entry)) listed.links.push_back(narrow(name));
  } while (FindNextFileW(search, &entry));
  DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_FILES) listed.error = errno_for(error);
  FindClose(search);
  std::sort(listed.names.begin(), listed.names.end());
  std::sort(listed.others.begin(), listed.others.end());
  std::sort(listed.links.begin(), listed.links.end());
  return listed;
}
