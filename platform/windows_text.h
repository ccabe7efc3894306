// Text as Windows takes it, UTF-16, and as the programs hold it, UTF-8.
// Private to the platform's Windows sources.
#ifndef PHOTONYM_PLATFORM_WINDOWS_TEXT_H
#define PHOTONYM_PLATFORM_WINDOWS_TEXT_H

#include <windows.h>

#include <string>
#include <string_view>

inline std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int length = static_cast<int>(utf8.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (n <= 0) return {};
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, text.data(), n);
  return text;
}

inline std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int length = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

#endif
