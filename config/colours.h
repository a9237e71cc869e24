// The colours of the tool's windows: light grey as the background.
#pragma once

#include "framework/win32.h"

constexpr COLORREF kLightGrey = RGB(192, 192, 192);

// The system's stock light-grey brush, as a colour message's result.
inline LRESULT LightGreyBrush() { return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH)); }
