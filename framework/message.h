// Message: the record every window handler receives.
#pragma once

#include "framework/win32.h"

struct Message {
  HWND window;   // as the window procedure received it
  UINT message;  // the Win32 message number
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;  // what the window procedure returns; 1 before dispatch
};

// A handler that sets nothing leaves this.
constexpr LRESULT kUnhandledResult = 1;
