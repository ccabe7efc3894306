// The start-up of photonym.exe: Windows hands a program its command line as
// one UTF-16 text, and main gets it as UTF-8 arguments.
// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"

namespace {

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int length = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace

void prepare_standard_streams() {
  // Lines end in "\n" alone, as on every other platform; the names in them
  // are UTF-8, which a console shows with its code page set so.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

void prepare_arguments(int& argc, char**& argv) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return;
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  for (int k = 0; k < count; ++k) words.push_back(narrow(arguments[k]));
  LocalFree(arguments);
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}
