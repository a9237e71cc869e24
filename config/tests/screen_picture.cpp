/*
 * Copies a window's client area off the screen once, in the constructor, and answers every later
 * question from that copy, so later drawing cannot change an answer. Pixel reads go through At,
 * which ColumnsWith uses to reduce a box to one flag per column; Shows, Extent and WidestGap work
 * on such flags. The two field checks each take a fresh copy and judge background and text from it
 * together.
 */
#include "config/tests/screen_picture.h"

#include <algorithm>

#include "config/colours.h"

namespace {

constexpr int kBackgroundInset = 2;

// The field's background colour, and whether any of it is white.
struct FieldColours {
  COLORREF background;
  bool white;
};

FieldColours ColoursOf(HWND field) {
  const ScreenPicture picture(field);
  const trend::Box whole = {0, 0, picture.Width(), picture.Height()};
  return {picture.At(kBackgroundInset, picture.Height() / 2), picture.Shows(whole, kFaultText)};
}

}  // namespace

ScreenPicture::ScreenPicture(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  width = client.right;
  height = client.bottom;
  // With an empty client area the pixels stay empty, and At gives CLR_INVALID everywhere.
  if (width <= 0 || height <= 0) return;
  pixels.resize(size_t(width) * size_t(height));
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ before = SelectObject(memory, copy);
  BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
  // GDI may batch the blit; it has to be finished before the bits are read directly.
  GdiFlush();
  // Rows of 32-bit pixels have no padding, so one run covers the picture. The bits belong to the
  // bitmap and must be copied before it is deleted.
  const auto* from = static_cast<const uint32_t*>(bits);
  std::copy(from, from + pixels.size(), pixels.begin());
  SelectObject(memory, before);
  DeleteObject(copy);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

COLORREF ScreenPicture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
  const uint32_t pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
  // COLORREF keeps red in the low byte: 0x00FF8000 becomes 0x000080FF.
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// Index 0 stands for box.left, not for the client area's edge.
std::vector<bool> ScreenPicture::ColumnsWith(const trend::Box& box, COLORREF colour) const {
  std::vector<bool> columns;
  for (int x = box.left; x < box.right; ++x) {
    bool found = false;
    for (int y = box.top; y < box.bottom && !found; ++y)
      found = At(x, y) == colour;
    columns.push_back(found);
  }
  return columns;
}

bool ScreenPicture::Shows(const trend::Box& box, COLORREF colour) const {
  const std::vector<bool> columns = ColumnsWith(box, colour);
  return std::find(columns.begin(), columns.end(), true) != columns.end();
}

int Extent(const std::vector<bool>& columns) {
  const auto first = std::find(columns.begin(), columns.end(), true);
  if (first == columns.end()) return 0;
  const auto last = std::find(columns.rbegin(), columns.rend(), true);
  // For 0,1,0,1,0 this is 4 - 1 = 3.
  return int(columns.rend() - last) - int(first - columns.begin());
}

int WidestGap(const std::vector<bool>& columns) {
  const auto first = std::find(columns.begin(), columns.end(), true);
  int widest = 0, run = 0;
  for (auto at = first; at != columns.end(); ++at) {
    if (*at) {
      // A gap counts only once a coloured column closes it: 1,0,0,1,0 gives 2.
      widest = std::max(widest, run);
      run = 0;
    } else {
      ++run;
    }
  }
  return widest;  // a run after the last column with the colour does not count
}

bool ShowsWhiteOnRed(HWND field) {
  const FieldColours colours = ColoursOf(field);
  return colours.background == kFaultRed && colours.white;
}

bool ShowsGrey(HWND field) {
  const FieldColours colours = ColoursOf(field);
  return colours.background == kLightGrey && !colours.white;
}
