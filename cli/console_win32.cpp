/*
 * Writes straight to the standard handles, as UTF-16 to a console and as converted bytes to a file
 * or pipe. The choice is made at each call and for each stream, since either can be redirected
 * alone.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "cli/console.h"
#include "cli/file_text_win32.h"

namespace {

// GetConsoleMode fails for a file or pipe; the mode itself is not used.
bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != FALSE;
}

void Print(DWORD which, const std::string& utf8) {
  const HANDLE handle = GetStdHandle(which);
  // A process may have no standard handles; its output is then dropped.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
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

void PrintOut(const std::string& utf8) { Print(STD_OUTPUT_HANDLE, utf8); }

void PrintErr(const std::string& utf8) { Print(STD_ERROR_HANDLE, utf8); }

bool ErrIsTerminal() { return IsConsole(GetStdHandle(STD_ERROR_HANDLE)); }
