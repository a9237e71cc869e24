// What a window of another process shows, read off the screen at once into
// memory: its client area, pixel by pixel, for checks of what is drawn
// where.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <vector>

#include "config/trend_layout.h"

class ScreenPicture {
 public:
  // The client area of `window` as the screen shows it now.
  explicit ScreenPicture(HWND window);

  int Width() const { return width; }
  int Height() const { return height; }
  COLORREF At(int x, int y) const;
  // Whether any pixel inside `box` (client coordinates) has `colour`.
  bool Shows(const trend::Box& box, COLORREF colour) const;
  // For each column of `box`, whether it has a pixel of `colour`.
  std::vector<bool> ColumnsWith(const trend::Box& box, COLORREF colour) const;

 private:
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // top-down rows, 0x00RRGGBB
};

// The widest run of columns without the colour between the first and the
// last column that has it; 0 when the colour is in one run (or absent).
int WidestGap(const std::vector<bool>& columns);
// From the first column with the colour to the last; 0 when absent.
int Extent(const std::vector<bool>& columns);

// A value field as the screen shows a fault in it: white on red; and as it
// shows a value: on grey, with no white. Its background is read near its
// left edge, where a right-aligned text does not reach.
bool ShowsWhiteOnRed(HWND field);
bool ShowsGrey(HWND field);
