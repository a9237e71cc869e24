/*
 * Lists a window's static texts and measures each in its own font, for tests that check whether
 * the text fits.
 */
#include "config/tests/label_text.h"

#include <cstring>

std::vector<HWND> LabelsOf(HWND window) {
  std::vector<HWND> labels;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    // Class names are compared without regard to case, as Windows does; statics with no text are
    // left out.
    if (_stricmp(className, "Static") == 0 && GetWindowTextLengthA(child) > 0) {
      labels.push_back(child);
    }
  }
  return labels;
}

LabelFit MeasureLabel(HWND label) {
  LabelFit fit = {};
  char text[128] = {};
  GetWindowTextA(label, text, sizeof text);
  fit.text = text;
  auto font = reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0));
  if (font == nullptr) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  HDC context = GetDC(label);
  const HGDIOBJ previous = SelectObject(context, font);
  // A fresh context has the default font selected, whose extent would be the wrong one to compare.
  GetTextExtentPoint32A(context, text, int(std::strlen(text)), &fit.extent);
  SelectObject(context, previous);
  ReleaseDC(label, context);
  GetClientRect(label, &fit.client);
  return fit;
}
