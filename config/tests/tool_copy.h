// The real executable copied into a folder of its own, with the settings
// file written beside it, and started there: what the end-to-end tests of
// the settings file share.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "config/tests/wine_paths.h"

namespace tool {

inline std::wstring Wide(const std::string& text, UINT codePage = CP_ACP) {
  const int size = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), size);
  return wide;
}

inline std::wstring WideTextOf(HWND window) {
  std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
  return text;
}

class ToolCopyTest : public ::testing::Test {
 protected:
  // The copy in the temporary folder's `folderName`.
  void MakeCopy(const std::wstring& folderName) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    folder = std::wstring(temp) + folderName;
    CreateDirectoryW(folder.c_str(), nullptr);
    exe = folder + L"\\zv3config.exe";
    ini = folder + L"\\zv3config.ini";
    ASSERT_TRUE(CopyFileW(Wide(WindowsPath(ZV3CONFIG_EXE)).c_str(), exe.c_str(), FALSE));
  }
  // Ends the copy if it still runs, and removes it with its folder.
  void RemoveCopy() {
    if (process.hProcess != nullptr) {
      TerminateProcess(process.hProcess, 1);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      process = PROCESS_INFORMATION();
    }
    DeleteFileW(ini.c_str());
    DeleteFileW(exe.c_str());
    RemoveDirectoryW(folder.c_str());
  }

  void WriteIni(const std::string& text) {
    HANDLE file = CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
  }
  void Start() {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + exe + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
  }

  std::wstring folder, exe, ini;
  PROCESS_INFORMATION process = {};
};

}  // namespace tool
