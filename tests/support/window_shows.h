// Acts on a window of this thread once it shows, from within whatever modal
// loop is running (a dialog's, a message box's): a thread timer, dispatched
// by that loop, looks for the window by its caption.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Calls `actions` with the first window captioned `caption` once one shows.
void WhenWindowShows(const std::string& caption, std::function<void(HWND window)> actions);

// Runs `action`, closing every dialog or message box of this thread that
// shows meanwhile; their captions, in the order they showed.
std::vector<std::string> BoxesShownDuring(const std::function<void()>& action);

// A message box as it showed: its caption and its text.
struct ShownMessage {
  std::string caption;
  std::string text;
};
// The same, with what each message box said.
std::vector<ShownMessage> MessagesShownDuring(const std::function<void()>& action);
