// Program start of the ZV3 configuration tool.
// clang-format off
#include "framework/win32.h"
#include <commctrl.h>
// clang-format on

#include <new>

#include "config/config_application.h"
#include "config/firmware_check.h"
#include "framework/framework.h"
#include "texts/ui_texts.h"

// The exit code when the firmware file cannot be used.
constexpr int kExitFirmwareFile = 1;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (!TakeFirmwareFile()) return kExitFirmwareFile;
  InitFramework();
  InitCommonControls();
  // Static storage, built and torn down here, in this order; not freed.
  alignas(ConfigApplication) static unsigned char storage[sizeof(ConfigApplication)];
  ConfigApplication* application = new (storage) ConfigApplication(ui::kApplicationName);
  application->Run();
  application->~ConfigApplication();
  return 0;
}
