// A file read to its end on Windows.
// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>

#include "platform/input_file.h"
#include "windows_errors.h"
#include "windows_text.h"

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

InputFile::~InputFile() {
  if (owned_) CloseHandle(as_handle(native_));
}

bool InputFile::open(const char* name) {
  HANDLE h = name ? CreateFileW(system_path(name).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)
                  : GetStdHandle(STD_INPUT_HANDLE);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    errno = name ? errno_for(GetLastError()) : EBADF;
    return false;
  }
  native_ = reinterpret_cast<std::intptr_t>(h);
  owned_ = name != nullptr;
  LARGE_INTEGER size{};
  size_ = GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size) ? size.QuadPart : -1;
  return true;
}

long long InputFile::read(char* into, std::size_t n) {
  DWORD got = 0;
  DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  if (ReadFile(as_handle(native_), into, chunk, &got, nullptr)) return got;
  // A pipe whose writer has gone is at its end.
  if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
  errno = errno_for(GetLastError());
  return -1;
}

bool standard_input_is_a_terminal() { return _isatty(0) != 0; }
