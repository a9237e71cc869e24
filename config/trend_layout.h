// Where things are in the trend window: its size, its controls, and the two
// panes over one time axis, temperature above and resistance below. Shared
// with the programs that check the window from outside. Pure.
#pragma once

namespace trend {
constexpr int kInitialWidth = 640, kInitialHeight = 400;  // outer size
constexpr int kMinWidth = 400, kMinHeight = 300;

// Control ids.
constexpr int kSpanBox = 201;
constexpr int kSaveButton = 202;

// The panes, in their order from the top.
enum Pane { kTemperaturePane, kResistancePane, kPaneCount };

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct PaneBoxes {
  Box header;  // the line with the pane's name and figures
  Box plot;    // the curve, its bands and its grid
};

struct TrendLayout {
  PaneBoxes panes[kPaneCount];
  int timeLabelTop = 0;  // under the lower pane
};

// Controls and panes in a client area of `width` × `height`.
constexpr int kToolbarHeight = 40;
constexpr int kMargin = 10;
constexpr int kValueLabelWidth = 60;  // left of each plot
constexpr int kHeaderHeight = 18;
constexpr int kTimeLabelHeight = 20;
constexpr int kPaneGap = 6;

constexpr TrendLayout LayoutFor(int width, int height) {
  TrendLayout layout;
  const int bottom = height - kTimeLabelHeight;
  const int paneHeight = (bottom - kToolbarHeight) / kPaneCount;
  for (int pane = 0; pane < kPaneCount; ++pane) {
    const int top = kToolbarHeight + pane * paneHeight;
    PaneBoxes& boxes = layout.panes[pane];
    boxes.header = {kMargin, top, width - kMargin, top + kHeaderHeight};
    boxes.plot = {kValueLabelWidth, top + kHeaderHeight, width - kMargin,
                  top + paneHeight - kPaneGap};
  }
  layout.timeLabelTop = layout.panes[kResistancePane].plot.bottom + 2;
  return layout;
}
}  // namespace trend
