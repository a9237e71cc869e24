// A start that cannot succeed, under Wine: the tool's own start with one
// system call refused as the documentation says it may be (the test build
// zv3config_refused.exe, start_refusal.cpp). The tool shows why in a
// message box, before any window of its own, and ends with a non-zero code
// once the box is dismissed.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "config/tests/tool_fixture.h"
#include "tests/support/tool_driver.h"

namespace {

constexpr DWORD kExitWaitMs = 20000;
constexpr DWORD kExitStartFailure = 2;
constexpr int kMessageTextId = 0xFFFF;  // the static text of a message box
// What VirtualAlloc answers for executable memory under Arbitrary Code
// Guard (winerror.h of newer SDKs).
constexpr DWORD kDynamicCodeBlocked = 1655;

std::wstring WideTextOf(HWND window) {
  std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
  return text;
}

// The system's text for `error` without its line end; empty when it has none.
std::wstring SystemText(DWORD error) {
  wchar_t text[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, DWORD(std::size(text)), nullptr);
  while (length > 0 &&
         (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) {
    --length;
  }
  return std::wstring(text, length);
}

bool HasFrameworkWindow(DWORD process) {
  for (HWND window = FindWindowA("FrameworkWindow", nullptr); window != nullptr;
       window = FindWindowExA(nullptr, window, "FrameworkWindow", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process) return true;
  }
  return false;
}

TEST(StartFailureTest, ARefusedStartSaysWhyInAMessageBoxAndEndsWithANonZeroCode) {
  const struct {
    const char* call;
    DWORD error;
    const wchar_t* step;
  } cases[] = {
      {"VirtualAlloc", kDynamicCodeBlocked, L"nepovolil spustitelnou pam\u011b\u0165"},
      {"RegisterClassA", ERROR_NOT_ENOUGH_MEMORY, L"nezaregistroval t\u0159\u00eddu okna"},
      {"CreateWindowExA", ERROR_NOT_ENOUGH_QUOTA, L"nevytvo\u0159il hlavn\u00ed okno"},
  };
  // The system has a text for at least these, which the box must show.
  ASSERT_FALSE(SystemText(ERROR_NOT_ENOUGH_MEMORY).empty());
  ASSERT_FALSE(SystemText(ERROR_NOT_ENOUGH_QUOTA).empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartProgram(ZV3CONFIG_REFUSED_EXE,
                             std::string(c.call) + " " + std::to_string(c.error), process));
    const HWND box = WaitForWindow(tool::kMainCaption, process.dwProcessId);
    ASSERT_NE(box, nullptr) << "no message box";
    char className[16] = {};
    GetClassNameA(box, className, sizeof className);
    EXPECT_STREQ(className, "#32770");
    EXPECT_FALSE(HasFrameworkWindow(process.dwProcessId));

    const std::wstring message = WideTextOf(GetDlgItem(box, kMessageTextId));
    EXPECT_EQ(message.find(L"ZV3 config nelze spustit."), 0u);
    EXPECT_NE(message.find(c.step), std::wstring::npos);
    EXPECT_NE(message.find(SystemText(c.error)), std::wstring::npos) << "the system's text";
    EXPECT_NE(message.find(L"(chyba " + std::to_wstring(c.error) + L")"), std::wstring::npos);

    PostMessageA(box, WM_COMMAND, IDOK, 0);
    const bool ended = WaitForSingleObject(process.hProcess, kExitWaitMs) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "the tool did not end";
    if (!ended) TerminateProcess(process.hProcess, 1);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, kExitStartFailure);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace
