#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "cli/console.h"

namespace {

constexpr UINT kFileCodePage = 1250;

std::wstring Wide(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
  return wide;
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != FALSE;
}

void Print(DWORD which, const std::string& utf8) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  std::wstring wide = Wide(utf8);
  DWORD done = 0;
  if (IsConsole(handle)) {
    WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &done, nullptr);
    return;
  }
  std::wstring lines;
  for (wchar_t c : wide) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  const int size = WideCharToMultiByte(kFileCodePage, 0, lines.data(), int(lines.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string bytes(size_t(size), '\0');
  WideCharToMultiByte(kFileCodePage, 0, lines.data(), int(lines.size()), bytes.data(), size,
                      nullptr, nullptr);
  WriteFile(handle, bytes.data(), DWORD(bytes.size()), &done, nullptr);
}

}  // namespace

void PrintOut(const std::string& utf8) { Print(STD_OUTPUT_HANDLE, utf8); }

void PrintErr(const std::string& utf8) { Print(STD_ERROR_HANDLE, utf8); }

bool ErrIsTerminal() { return IsConsole(GetStdHandle(STD_ERROR_HANDLE)); }
