/*
 * Gates the program's start on the firmware file: its codes are put to use, or the user is told
 * why they cannot be.
 */
#include "config/firmware_check.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "config/firmware_message.h"
#include "texts/ui_texts.h"

namespace {

std::wstring Wide(const std::string& utf8) {
  // The first call only measures. The length is passed explicitly, so no terminator is counted,
  // and an empty text gives an empty string.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
  return wide;
}

}  // namespace

bool TakeFirmwareFile() {
  const FirmwareFile file = ReadFirmwareFileBesideProgram();
  if (file.Usable()) {
    UseFirmwareCodes(file.codes);
    return true;
  }
  // Wide: the message holds a path in any script and UTF-8 Czech.
  const std::wstring caption = Wide(ui::kApplicationName);
  // No window exists yet to own the box.
  MessageBoxW(nullptr, Wide(FirmwareMessage(file)).c_str(), caption.c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
  return false;
}
