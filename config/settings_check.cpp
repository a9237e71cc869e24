#include "config/settings_check.h"

#include "config/firmware_message.h"
#include "config/line_messages.h"
#include "config/wide_text.h"
#include "texts/ui_texts.h"

namespace {

// Wide: the message holds a path in any script and UTF-8 Czech.
void ShowBox(const std::string& utf8, UINT icon) {
  const std::wstring caption = WideText(ui::kApplicationName, kToolCodePage);
  MessageBoxW(nullptr, WideText(utf8, CP_UTF8).c_str(), caption.c_str(),
              MB_OK | icon | MB_TASKMODAL);
}

}  // namespace

bool TakeSettingsFile(std::vector<LineEntry>& lines) {
  FirmwareFile file = ReadFirmwareFileBesideProgram();
  LineEntries entries;
  // Both readers keep the file's rules: a file the firmware's takes, the
  // lines' takes too.
  if (file.Usable()) ReadLineEntries(file.text, DeviceNaming::kWin32, entries, file.problem);
  if (!file.Usable()) {
    ShowBox(FirmwareMessage(file), MB_ICONERROR);
    return false;
  }
  UseFirmwareCodes(file.codes);
  if (!entries.problems.empty())
    ShowBox(LineEntriesMessage(file.path, entries.problems), MB_ICONWARNING);
  lines = std::move(entries.lines);
  return true;
}
