// The start-up of photonym.exe. Windows hands a program its command line as
// one UTF-16 text and leaves the wildcards in it to the program; main gets
// the arguments a POSIX shell would give it: UTF-8 text, each pattern
// replaced by the names it matches. The console, which the tool shares with
// the shell that started it, shows the UTF-8 lines only with its code page
// set so, and gets its own code page back when the tool ends.
// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/names.h"
#include "platform/start_up.h"
#include "start_up_ending.h"
#include "windows_text.h"

namespace {

bool is_wildcard(wchar_t c) { return c == L'*' || c == L'?'; }

bool holds_wildcard(std::wstring_view text) { return std::any_of(text.begin(), text.end(), is_wildcard); }

// Where the last component of a path begins: after its directory part
// ("photos\\", or the drive of a drive-relative path, "C:").
std::size_t last_component_at(std::wstring_view path) {
  std::string utf8 = narrow(path);
  return wide(std::string_view(utf8).substr(0, directory_part_length(utf8))).size();
}

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// `text` as a name comparison sees it: upper-cased as the file system
// compares names (each UTF-16 unit by the system's table, without the rules
// of a language), and in code points, so that a character outside the Basic
// Multilingual Plane (a surrogate pair) is one character for '?'.
std::u32string comparable(std::wstring_view text) {
  std::wstring upper(text);
  int length = static_cast<int>(text.size());
  if (length > 0 && LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), length, upper.data(), length,
                                  nullptr, nullptr, 0) != length) {
    upper.assign(text);
  }
  std::u32string points;
  for (std::size_t k = 0; k < upper.size(); ++k) {
    char32_t unit = upper[k];
    char32_t next = k + 1 < upper.size() ? upper[k + 1] : 0;
    if (is_high_surrogate(unit) && is_low_surrogate(next)) {
      points.push_back(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
      ++k;
    } else {
      points.push_back(unit);
    }
  }
  return points;
}

// Whether `name` matches `pattern` as a POSIX shell matches a file name: '*'
// matches any run of characters, '?' one character, any other character
// itself; a leading '.' is matched only by a '.' that the pattern begins with.
bool matches(const std::u32string& pattern, const std::u32string& name) {
  if (!name.empty() && name[0] == U'.' && (pattern.empty() || pattern[0] != U'.')) return false;
  constexpr std::size_t kNone = std::u32string::npos;
  std::size_t p = 0, n = 0;
  // On a mismatch the last '*' takes one character more; an earlier '*'
  // taking more could never let the rest match where this one does not.
  std::size_t star = kNone, star_took_until = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      star_took_until = n;
    } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != kNone) {
      p = star + 1;
      n = ++star_took_until;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

// The names in `directory` (as typed: "", "photos\", "C:") that `pattern`
// matches, each behind the directory as typed, in the order of their UTF-8
// bytes (std::string compares bytes as unsigned char): code point order, as
// `LC_ALL=C sort` gives. "." and ".." are never among them.
std::vector<std::string> names_matching(std::wstring_view directory, std::wstring_view pattern) {
  // The whole directory is listed and each long name matched here. Windows's
  // own matching would also match the 8.3 short names (`*.jpg` finds
  // IMG_0042.jpg_original through IMG_00~1.JPG) and keeps the rules of
  // MS-DOS ('?' is one UTF-16 unit, "*." a name without an extension).
  std::wstring everything = system_path(narrow(directory));
  if (everything.empty() || everything.back() != L'\\') everything += L'\\';
  everything += L'*';
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileExW(everything.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) return names;
  const std::u32string wanted = comparable(pattern);
  do {
    std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L".." && matches(wanted, comparable(name))) {
      names.push_back(narrow(std::wstring(directory).append(name)));
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Appends `argument` as a POSIX shell expands it: a pattern in its last
// component gives the names it matches, with the directory part as typed;
// one that matches nothing, and an argument with a wildcard in a directory
// part, stay as typed. No Windows file name holds '*' or '?', so an argument
// that does is a pattern, quoted or not.
void append_expanded(std::wstring_view argument, std::vector<std::string>& words) {
  std::size_t name_at = last_component_at(argument);
  std::wstring_view directory = argument.substr(0, name_at), pattern = argument.substr(name_at);
  if (holds_wildcard(pattern) && !holds_wildcard(directory)) {
    std::vector<std::string> names = names_matching(directory, pattern);
    if (!names.empty()) {
      words.insert(words.end(), std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
      return;
    }
  }
  words.push_back(narrow(argument));
}

// The console's code page before the tool set it to UTF-8, or 0 while there
// is none to give back. Atomic: the handler of Ctrl+C runs on a thread of its
// own, and the code page is given back once.
std::atomic<UINT> console_code_page{0};

void restore_console() {
  UINT previous = console_code_page.exchange(0);
  if (previous != 0) SetConsoleOutputCP(previous);
}

bool is_console(DWORD standard_stream) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standard_stream), &mode) != 0;
}

// Ctrl+C, Ctrl+Break, or the console closing: the code page is given back,
// then the next handler, the system's, ends the process.
BOOL WINAPI restore_on_console_event(DWORD) {
  restore_console();
  return FALSE;
}

// A console's code page stays as the last program set it, for the shell and
// every program after it; it is set to UTF-8 only while the tool runs, and
// only when the tool writes to the console.
void use_utf8_console() {
  if (!is_console(STD_OUTPUT_HANDLE) && !is_console(STD_ERROR_HANDLE)) return;
  UINT previous = GetConsoleOutputCP();
  if (previous == 0 || previous == CP_UTF8) return;
  // Nothing is changed that could not be given back.
  if (std::atexit(restore_console) != 0) return;
  console_code_page = previous;
  SetConsoleCtrlHandler(restore_on_console_event, TRUE);
  if (!SetConsoleOutputCP(CP_UTF8)) console_code_page = 0;
}

}  // namespace

void prepare_standard_streams() {
  // Lines end in "\n" alone, as on every other platform.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  use_utf8_console();
}

void end_the_process_at_once(int status) {
  restore_console();
  std::_Exit(status);
}

int output_error(int error) {
  // The C runtime keeps the system's own error of the write that failed: a
  // pipe being closed (Windows' answer) or not connected (wine's, for a POSIX
  // pipe whose reader has gone).
  bool pipe_gone = _doserrno == ERROR_NO_DATA || _doserrno == ERROR_PIPE_NOT_CONNECTED;
  return error == EINVAL && pipe_gone ? EPIPE : error;
}

void prepare_arguments(int& argc, char**& argv) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return;
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  for (int k = 0; k < count; ++k) {
    if (k == 0) {
      words.push_back(narrow(arguments[k]));  // the program's own name
    } else {
      append_expanded(arguments[k], words);
    }
  }
  LocalFree(arguments);
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(words.size());
  argv = pointers.data();
}
