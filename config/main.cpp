// Program start of the ZV3 configuration tool.
// clang-format off
#include "framework/win32.h"
#include <commctrl.h>
// clang-format on

#include <new>
#include <vector>

#include "config/config_application.h"
#include "config/settings_check.h"
#include "config/start_failure.h"
#include "framework/framework.h"
#include "texts/ui_texts.h"

// The exit codes when the firmware file cannot be used, and when the main
// window cannot be made.
constexpr int kExitFirmwareFile = 1;
constexpr int kExitStartFailure = 2;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<LineEntry> lines;
  if (!TakeSettingsFile(lines)) return kExitFirmwareFile;
  InitFramework();
  InitCommonControls();
  // Static storage, built and torn down here, in this order; not freed.
  alignas(ConfigApplication) static unsigned char storage[sizeof(ConfigApplication)];
  ConfigApplication* application =
      new (storage) ConfigApplication(ui::kApplicationName, std::move(lines));
  const bool started = application->MainWindow() != nullptr;
  const CreateFailure failure = application->DiscardedFailure();
  application->Run();
  application->~ConfigApplication();
  if (started) return 0;
  ShowStartFailure(failure);
  return kExitStartFailure;
}
