#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "platform/bounded_write.h"
#include "platform/console.h"
#include "platform/file_text_win32.h"
#include "platform/stop_request.h"

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != FALSE;
}

// A command's output is its result: a pager may hold it for as long as the
// user reads. Messages that nobody takes are given up, so that a stalled
// standard error holds up no log.
constexpr int kOutWaitMs = -1;
constexpr int kErrWaitMs = kOutputStallMs;

void Print(DWORD which, const std::string& utf8, int waitMs) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  WriteInProgress writing(waitMs);
  DWORD done = 0;
  if (IsConsole(handle)) {
    const std::wstring wide = WideText(utf8);
    WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &done, nullptr);
    return;
  }
  const std::string bytes = FileText(utf8);
  WriteFile(handle, bytes.data(), DWORD(bytes.size()), &done, nullptr);
}

}  // namespace

void PrintOut(const std::string& utf8) { Print(STD_OUTPUT_HANDLE, utf8, kOutWaitMs); }

void PrintErr(const std::string& utf8) { Print(STD_ERROR_HANDLE, utf8, kErrWaitMs); }

bool ErrIsTerminal() { return IsConsole(GetStdHandle(STD_ERROR_HANDLE)); }
