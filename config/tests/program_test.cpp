// The program itself: it starts with its window, answers the framework's
// query across processes, and ends with exit code 0 when closed.
#include <gtest/gtest.h>

#include <string>

#include "config/tests/wine_paths.h"
#include "framework/framework.h"
#include "tests/support/await.h"

namespace {

constexpr long long kWaitMs = 30000;
constexpr DWORD kLookEveryMs = 20;

TEST(ProgramTest, StartsWithItsWindowAndEndsWithZeroWhenClosed) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string commandLine = "\"" + WindowsPath(ZV3CONFIG_EXE) + "\"";
  ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  HWND window = nullptr;
  ASSERT_TRUE(Await(
      "the tool's main window to show",
      [&] {
        HWND found = FindWindowA("FrameworkWindow", "ZV3 config");
        DWORD owner = 0;
        GetWindowThreadProcessId(found, &owner);
        if (found != nullptr && owner == process.dwProcessId && IsWindowVisible(found))
          window = found;
        return window != nullptr;
      },
      [] { Sleep(kLookEveryMs); }, kWaitMs));
  // The registered message is visible to other programs: the window answers
  // with an object address of its own process (never 0).
  InitFramework();
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(window, objectPtrMessage, 0, 0, SMTO_BLOCK, UINT(kAwaitMs), &answer);
  EXPECT_NE(answer, 0u);

  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, DWORD(kWaitMs)), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace
