// Whether a label shows its whole text: the extent of the text in the
// label's own font (the system font when none was set) against its client
// rectangle. A static text wraps what is wider, and a second line below the
// rectangle is not seen.
#pragma once

#include <string>
#include <vector>

#include "framework/win32.h"

struct LabelFit {
  std::string text;
  SIZE extent;
  RECT client;
  bool Fits() const { return extent.cx <= client.right && extent.cy <= client.bottom; }
};

// The static texts with a text among the children of `window`.
std::vector<HWND> LabelsOf(HWND window);
LabelFit MeasureLabel(HWND label);
