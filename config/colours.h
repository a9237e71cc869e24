// The colours of the tool's windows: light grey as the background.
#pragma once

#include "framework/win32.h"

constexpr COLORREF kLightGrey = RGB(192, 192, 192);
// A value the transmitter marks as missing: a field white on red, a red
// band in the trend.
constexpr COLORREF kFaultRed = RGB(255, 0, 0);
constexpr COLORREF kFaultText = RGB(255, 255, 255);
// The trend's curves, and its grid.
constexpr COLORREF kTemperatureLine = RGB(0, 0, 192);
constexpr COLORREF kResistanceLine = RGB(0, 128, 0);
constexpr COLORREF kGridGrey = RGB(160, 160, 160);

// The system's stock light-grey brush, as a colour message's result.
inline LRESULT LightGreyBrush() { return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH)); }
