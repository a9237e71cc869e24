// TrendPainter: draws the trend window's picture into a device context:
// for each pane its header, grid and value labels, the fault bands and the
// curve, with the time labels under the lower pane.
//
// Its pens and brush are made once and released with it; nothing is
// created per point or per paint.
#pragma once

#include <cstdint>
#include <vector>

#include "config/trend_layout.h"
#include "config/trend_ring.h"
#include "config/trend_time_axis.h"
#include "framework/win32.h"

class TrendPainter {
 public:
  TrendPainter();
  ~TrendPainter();
  TrendPainter(const TrendPainter&) = delete;
  TrendPainter& operator=(const TrendPainter&) = delete;

  // The span of `spanMs` that ends at `nowMs`, over the whole of `client`.
  void Paint(HDC dc, const RECT& client, const TrendRing& ring, int64_t nowMs, int64_t spanMs);

 private:
  struct Span;
  void PaintPane(HDC dc, trend::Pane pane, const trend::PaneBoxes& boxes, const Span& span);
  void PaintBands(HDC dc, trend::Pane pane, const trend::Box& plot, const Span& span);
  void PaintCurve(HDC dc, trend::Pane pane, const trend::Box& plot, const Span& span, double low,
                  double high);

  HPEN linePens[trend::kPaneCount] = {};
  HPEN gridPen = nullptr;
  HBRUSH faultBrush = nullptr;
  // One run of the curve; kept, so that its room is allocated once.
  std::vector<POINT> points;
};
