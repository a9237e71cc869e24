/*
 * Runs a scenario by starting the test program again with an option that names it. Static
 * initialisers register the scenarios before main in parent and child alike, so the child's main
 * finds the name and calls the scenario instead of the tests. The parent meanwhile collects the
 * message and the exit code, from a message box under Win32 and from standard error elsewhere.
 */
#include "tests/support/stop_scenario.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "tests/support/stopwatch.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr char kScenarioOption[] = "--zv3-stop-scenario=";

// Built on first use, so registration works in whatever order the static initialisers of different
// source files run.
std::map<std::string, void (*)()>& Scenarios() {
  static std::map<std::string, void (*)()> scenarios;
  return scenarios;
}

#ifdef _WIN32
// How long a child may keep its message box up before it is ended.
constexpr long long kChildTimeoutMs = 20000;

// Passed through the enumeration's LPARAM: the process id goes in, and the window comes out, or
// null when there is none.
struct BoxSearch {
  DWORD processId;
  HWND box;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  BoxSearch& search = *reinterpret_cast<BoxSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  // "#32770" is the system's dialog class, which message boxes use. Returning FALSE ends the
  // enumeration at the first match.
  if (owner == search.processId && std::strcmp(className, "#32770") == 0 &&
      IsWindowVisible(window)) {
    search.box = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
  char className[64] = {};
  GetClassNameA(child, className, sizeof className);
  char text[256] = {};
  GetWindowTextA(child, text, sizeof text);
  // A static control without text, such as one that shows only an icon, is passed over; of several
  // with text the last one stays.
  if (_stricmp(className, "Static") == 0 && text[0] != '\0') {
    *reinterpret_cast<std::string*>(param) = text;
  }
  return TRUE;
}

StopResult RunChild(const char* name) {
  StopResult result;
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string commandLine = std::string("\"") + program + "\" " + kScenarioOption + name;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return result;
  }
  result.started = true;

  Stopwatch clock;
  while (clock.ElapsedMs() < kChildTimeoutMs) {
    // The 50 ms wait is also the pause between two looks for the box. A box still closing may be
    // found again; it is then just read and answered once more.
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
    BoxSearch search = {process.dwProcessId, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.box == nullptr) continue;
    char caption[256] = {};
    GetWindowTextA(search.box, caption, sizeof caption);
    result.caption = caption;
    EnumChildWindows(search.box, CollectStaticText, reinterpret_cast<LPARAM>(&result.text));
    // Posted only after caption and text are read, as the box goes away with it.
    PostMessageA(search.box, WM_COMMAND, IDOK, 0);
  }
  // Returns at once if the child has ended; otherwise the child gets another 20000 ms before it is
  // ended by force.
  if (WaitForSingleObject(process.hProcess, DWORD(kChildTimeoutMs)) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  result.exitCode = int(exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}
#else
StopResult RunChild(const char* name) {
  StopResult result;
  int output[2];
  if (pipe(output) != 0) return result;
  const std::string option = std::string(kScenarioOption) + name;
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], STDERR_FILENO);
    close(output[0]);
    close(output[1]);
    // The link leads to the running program itself, whatever the current folder is.
    execl("/proc/self/exe", "stop-scenario", option.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent's copy of the write end must go, or the read below would never come to the end of
  // the output.
  close(output[1]);
  if (child < 0) {
    close(output[0]);
    return result;
  }
  result.started = true;
  std::string message;
  char buffer[256];
  // Read to the end before waitpid: a child blocked on a full pipe would never exit.
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, got);
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The native stop writes "Error: <text>" to standard error.
  const size_t colon = message.find(": ");
  // "Error: Runtime error 213 at $0040123A" gives the caption "Error" and the rest as text,
  // without its line ends.
  if (colon != std::string::npos) {
    result.caption = message.substr(0, colon);
    result.text = message.substr(colon + 2);
    while (!result.text.empty() && result.text.back() == '\n')
      result.text.pop_back();
  }
  return result;
}
#endif

}  // namespace

void RegisterStopScenario(const char* name, void (*scenario)()) { Scenarios()[name] = scenario; }

StopResult RunStopScenario(const char* name) { return RunChild(name); }

bool IsRunTimeErrorText(const std::string& text, int code) {
  const std::string prefix = "Runtime error " + std::to_string(code) + " at $";
  // For code 213 the prefix has 22 characters, so the text must have exactly 30.
  if (text.size() != prefix.size() + 8 || text.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

int main(int argc, char** argv) {
  const size_t optionLength = std::strlen(kScenarioOption);
  if (argc == 2 && std::strncmp(argv[1], kScenarioOption, optionLength) == 0) {
    const auto found = Scenarios().find(argv[1] + optionLength);
    // An unknown name gives 126, apart from the 127 of a failed exec.
    if (found == Scenarios().end()) return 126;
    found->second();
    return 0;  // it should not have come back
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
