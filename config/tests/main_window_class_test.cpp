// The main window's class, in a program of its own: here nothing registers
// the framework's class before the main window does, so the class is what
// the main window's FillClassInfo made it, as in the tool.
#include <gtest/gtest.h>

#include "config/config_application.h"
#include "texts/ui_texts.h"
#include "framework/framework.h"
#include "framework/window.h"
#include "resource_ids.h"

namespace {

constexpr char kFrameworkClass[] = "FrameworkWindow";

TEST(MainWindowClassTest, FirstWindowOfTheClassGivesItTheToolsIconAndLightGrey) {
  WNDCLASSA before = {};
  ASSERT_FALSE(GetClassInfoA(ModuleInstance(), kFrameworkClass, &before))
      << "registered before the main window";
  ConfigApplication application(ui::kApplicationName);
  ASSERT_NE(application.MainWindow(), nullptr);

  WNDCLASSA info = {};
  ASSERT_TRUE(GetClassInfoA(ModuleInstance(), kFrameworkClass, &info));
  const HICON toolIcon = LoadIconA(ModuleInstance(), MAKEINTRESOURCEA(ZV3_ICON_APPLICATION));
  ASSERT_NE(toolIcon, nullptr);
  EXPECT_EQ(info.hIcon, toolIcon);
  EXPECT_NE(info.hIcon, LoadIconA(nullptr, IDI_APPLICATION));
  EXPECT_EQ(info.hbrBackground, GetStockObject(LTGRAY_BRUSH));
  // The rest as every window of the framework's class has it.
  EXPECT_EQ(info.lpfnWndProc, &CreationWindowProc);
  EXPECT_EQ(info.style, UINT(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));

  application.MainWindow()->Destroy();
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace
