// The C library's argv is the command line in the ANSI code page, where a
// letter it lacks (an "ř" on a western Windows) has become "?": the wide
// command line is split by CommandLineToArgvW, whose quotes and
// backslashes mean what they mean to the C library, and each argument is
// made UTF-8.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/file_text_win32.h"
#include "platform/program_arguments.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i)
    arguments.push_back(Utf8OfWide(wide[i]));
  LocalFree(wide);
  return arguments;
}
