// The executable's folder through the wide API: its path may hold
// characters that the ANSI code page cannot, and a file read through a
// mangled path would silently not be there.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cerrno>
#include <cwchar>

#include "platform/file_text_win32.h"
#include "platform/program_file.h"

namespace {

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    // A path that does not fit comes back cut to the buffer's size.
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

}  // namespace

FileRead ReadFileBesideProgram(const char* name, size_t limit, std::string& path,
                               std::string& contents, std::string& why) {
  const std::wstring executable = ExecutablePath();
  std::wstring wide = executable.substr(0, executable.find_last_of(L"\\/") + 1);
  for (const char* c = name; *c != '\0'; ++c)
    wide += wchar_t(*c);
  path = Utf8OfWide(wide);
  std::FILE* file = _wfopen(wide.c_str(), L"rb");
  if (file == nullptr) return OpenFailure(errno, why);
  return ReadAndClose(file, limit, contents, why);
}

std::FILE* OpenToRead(const std::string& path) { return _wfopen(WideText(path).c_str(), L"rb"); }
