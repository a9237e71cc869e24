// ToolDriver: works a running "ZV3 config" from another program, with the
// messages a user's clicks and keys produce, and reads what its windows
// show. For the end-to-end tests and the scripts that show the tool at work.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <functional>
#include <string>

#include "config/main_window_ids.h"
#include "texts/ui_texts.h"

namespace tool {
using namespace main_window;
constexpr const char* kMainCaption = ui::kApplicationName;
constexpr char kDialogCaption[] = "MODBUS RTU";
// "Průběh měření" in Windows-1250 bytes: the drivers are compiled as UTF-8.
constexpr char kTrendCaption[] =
    "Pr\xF9"
    "b\xECh m\xEC\xF8"
    "en\xED";
// "Přizpůsobení čidla", the same way.
constexpr char kSensorMatchCaption[] =
    "P\xF8izp\xF9sobe"
    "n\xED \xE8idla";
constexpr int kDeviceDisplay = kDeviceDisplayPlace;
constexpr int kFirmwareDisplay = kFirmwareDisplayPlace;
constexpr int kSerialDisplay = kSerialDisplayPlace;
constexpr int kResistanceDisplay = kResistanceDisplayPlace;
constexpr int kTemperatureDisplay = kTemperatureDisplayPlace;
}  // namespace tool

// The first visible window with this caption (of `process`, when not 0),
// waiting for it up to `waitMs`; null when none shows.
HWND WaitForWindow(const char* caption, DWORD process = 0, DWORD waitMs = 30000);

// Waits up to `waitMs` for `window` to go; false when it is still there.
bool WaitUntilGone(HWND window, DWORD waitMs = 30000);
// Waits up to `waitMs` for `holds` to be true, as a window's state that
// follows the X server's; false when it is not by then.
bool WaitUntil(const std::function<bool()>& holds, DWORD waitMs = 30000);

// The control with this id, or the n-th control of `window`.
HWND ControlById(HWND window, int id);
HWND NthControl(HWND window, int n);

std::string TextOf(HWND window);
// The longest text among a message box's controls: its message.
std::string MessageOf(HWND box);
// The selected row of a combo box; negative when none.
int SelectedRow(HWND box);

// A click on a row of the dropped-down list: the box selects it and tells
// its parent. Returns once the tool has dealt with it, or at once with
// `wait` false (when what it does may show a modal message box).
bool ChooseRow(HWND parent, int id, int row, bool wait = true);
bool ChooseText(HWND parent, int id, const char* text, bool wait = true);
// A key pressed and released on a control; returns once it is dealt with.
void PressKey(HWND control, WPARAM key);
// The same, posted: returns at once, while the tool deals with it.
void PostKey(HWND control, WPARAM key);
// A click on a button, which the tool deals with before this returns
// (unless `wait` is false, for a button that opens a modal dialog).
void Click(HWND button, bool wait = true);

// The colour of the screen inside a control, near its left edge: its
// background where a right-aligned text does not reach.
COLORREF BackgroundOf(HWND control);
