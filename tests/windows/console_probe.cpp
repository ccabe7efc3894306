// Stands for the shell in whose console photonym.exe runs: gives the console
// code page 850, runs the tool in the same console and waits for it, then
// writes the tool's exit status and the console's code page after it to a
// file, as "STATUS CODEPAGE".
//   console_probe.exe RESULT_FILE HOW PHOTONYM_EXE [ARGS...]
// HOW is --console: every standard stream is the console; --broken-stdout:
// standard output is a pipe that no one reads, so that the first write
// fails; --interrupt: standard output is a pipe that the probe stops reading
// after the first byte, and then Ctrl+C comes, as when the user presses it:
// to every process of the console, of which the probe ignores it. Standard
// error stays the console.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT kShellCodePage = 850;

// The command line that gives the child `arguments` (none holds a '"').
std::wstring command_line(wchar_t** arguments, int count) {
  std::wstring line;
  for (int k = 0; k < count; ++k) {
    std::wstring argument = arguments[k];
    bool quote = argument.empty() || argument.find_first_of(L" \t") != std::wstring::npos;
    if (!line.empty()) line += L' ';
    line += quote ? L"\"" + argument + L"\"" : argument;
  }
  return line;
}

enum class How { kConsole, kBrokenStdout, kInterrupt };

// Runs the command line in this console and returns its exit status, or
// 1000 when it could not be started.
DWORD run(std::wstring line, How how) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE reader = nullptr, writer = nullptr;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  if (how != How::kConsole) {
    if (!CreatePipe(&reader, &writer, &inheritable, 0)) return 1000;
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    if (how == How::kBrokenStdout) CloseHandle(reader);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writer;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  if (writer != nullptr) CloseHandle(writer);
  if (!started) return 1000;
  if (how == How::kInterrupt) {
    // The first byte shows that the tool has set up its streams; it writes
    // more than a pipe holds, so it is still running, waiting for the pipe.
    // Ended after 10 s (status 1001): wine's own handler now and then fails
    // to end a process whose main thread waits in a write.
    char first = 0;
    DWORD got = 0;
    if (ReadFile(reader, &first, 1, &got, nullptr) && got == 1) {
      GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    }
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1001);
    CloseHandle(reader);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1000;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

}  // namespace

BOOL WINAPI ignore_ctrl_c(DWORD) { return TRUE; }

int main() {
  // A handler, not SetConsoleCtrlHandler(nullptr, TRUE), whose ignoring the
  // tool would inherit.
  SetConsoleCtrlHandler(ignore_ctrl_c, TRUE);
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 4 || !SetConsoleOutputCP(kShellCodePage)) return 2;
  std::wstring option = arguments[2];
  How how = option == L"--broken-stdout" ? How::kBrokenStdout
            : option == L"--interrupt"   ? How::kInterrupt
                                         : How::kConsole;
  DWORD status = run(command_line(arguments + 3, count - 3), how);
  FILE* result = _wfopen(arguments[1], L"wb");
  if (result == nullptr) return 2;
  std::fprintf(result, "%lu %u\n", static_cast<unsigned long>(status), GetConsoleOutputCP());
  std::fclose(result);
  LocalFree(arguments);
  return 0;
}
