#include "config/trend_painter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "config/colours.h"
#include "config/trend_scale.h"
#include "texts/number_text.h"
#include "texts/ui_texts.h"

using namespace trend;

namespace {

// What tells the panes apart, in their order from the top.
struct PaneKind {
  float Measurement::*value;
  const char* label;
  const char* faultText;
  COLORREF colour;
};
const PaneKind kPaneKinds[kPaneCount] = {
    {&Measurement::temperature, ui::kTemperatureLabel, ui::kTemperatureFault, kTemperatureLine},
    {&Measurement::resistance, ui::kResistanceLabel, ui::kResistanceFault, kResistanceLine},
};

constexpr int kDecimals = 2;  // as the main window shows a measured value
constexpr char kFigureGap[] = "   ";
// The least room a tick takes: a label of "hh:mm:ss" across, a value label up.
constexpr int kTimeTickSpacing = 70;
constexpr int kValueTickSpacing = 30;
constexpr int kLabelGap = 4;
constexpr int kLabelHalfHeight = 7;
constexpr int kMinBandWidth = 2;

std::string Real(double value, int decimals) {
  char text[kRealTextSize];
  FormatReal(text, decimals, float(value));
  return text;
}

// "Teplota [°C]: 21.49   min 21.40   max 21.60   průměr 21.50".
std::string HeaderText(const PaneKind& kind, const TrendSummary& summary) {
  std::string text = kind.label;
  if (summary.last) {
    text += " ";
    text += IsTrendFault(*summary.last) ? kind.faultText : Real(*summary.last, kDecimals);
  }
  if (summary.count == 0) return text;
  return text + kFigureGap + ui::kTrendMin + " " + Real(summary.min, kDecimals) + kFigureGap +
         ui::kTrendMax + " " + Real(summary.max, kDecimals) + kFigureGap + ui::kTrendMean + " " +
         Real(summary.mean, kDecimals);
}

// The row of `value` on an axis from `low` at the bottom to `high` at the top.
int Row(const Box& plot, double value, double low, double high) {
  return plot.bottom - 1 - int((value - low) * (plot.Height() - 1) / (high - low));
}

RECT RectOf(const Box& box) { return {box.left, box.top, box.right, box.bottom}; }

void Text(HDC dc, int x, int y, UINT align, const std::string& text) {
  SetTextAlign(dc, align);
  TextOutA(dc, x, y, text.data(), int(text.size()));
}

}  // namespace

// The readings of the span, and where its times fall.
struct TrendPainter::Span {
  const TrendRing& ring;
  size_t first;  // the first reading of the span
  int64_t startMs;
  int64_t spanMs;
  std::vector<TimeTick> ticks;

  int X(const Box& plot, int64_t timeMs) const {
    return plot.left + int((timeMs - startMs) * plot.Width() / spanMs);
  }
  // The time the reading at `i` stands for: up to the next one, unless
  // there is a gap before it; one period for the last.
  int64_t EndOf(size_t i) const {
    const int64_t at = ring.At(i).timeMs;
    if (i + 1 < ring.Size() && ring.At(i + 1).timeMs - at <= kGapMs) return ring.At(i + 1).timeMs;
    return at + kReadingPeriodMs;
  }
};

TrendPainter::TrendPainter() {
  for (int pane = 0; pane < kPaneCount; ++pane)
    linePens[pane] = CreatePen(PS_SOLID, 1, kPaneKinds[pane].colour);
  gridPen = CreatePen(PS_SOLID, 1, kGridGrey);
  faultBrush = CreateSolidBrush(kFaultRed);
}

TrendPainter::~TrendPainter() {
  for (HPEN pen : linePens)
    DeleteObject(pen);
  DeleteObject(gridPen);
  DeleteObject(faultBrush);
}

void TrendPainter::Paint(HDC dc, const RECT& client, const TrendRing& ring, int64_t nowMs,
                         int64_t spanMs) {
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  const int saved = SaveDC(dc);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const TrendLayout layout = LayoutFor(client.right, client.bottom);
  const Box& lowest = layout.panes[kResistancePane].plot;
  const int64_t startMs = nowMs - spanMs;
  const Span span{ring, ring.FirstFrom(startMs), startMs, spanMs,
                  TimeTicks(nowMs, spanMs, LocalOffsetMinutes(nowMs),
                            std::max(1, lowest.Width() / kTimeTickSpacing))};
  for (int pane = 0; pane < kPaneCount; ++pane)
    PaintPane(dc, Pane(pane), layout.panes[pane], span);
  for (const TimeTick& tick : span.ticks) {
    // Under its tick, but whole inside the window.
    SIZE extent = {};
    GetTextExtentPoint32A(dc, tick.text, int(std::strlen(tick.text)), &extent);
    const int x = std::clamp(span.X(lowest, tick.timeMs), int(extent.cx / 2),
                             int(client.right - extent.cx / 2));
    Text(dc, x, layout.timeLabelTop, TA_CENTER | TA_TOP, tick.text);
  }
  RestoreDC(dc, saved);
}

void TrendPainter::PaintPane(HDC dc, Pane pane, const PaneBoxes& boxes, const Span& span) {
  const PaneKind& kind = kPaneKinds[pane];
  const Box& plot = boxes.plot;
  const TrendSummary summary = Summarise(span.ring, span.first, kind.value);
  Text(dc, boxes.header.left, boxes.header.top, TA_LEFT | TA_TOP, HeaderText(kind, summary));
  const RECT area = RectOf(plot);
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  const ValueAxis axis = RoundAxis(summary, std::max(1, plot.Height() / kValueTickSpacing));
  auto y = [&](double value) { return Row(plot, value, axis.low, axis.high); };
  SelectObject(dc, gridPen);
  for (int i = 0; i <= axis.Intervals(); ++i) {
    const double value = axis.low + i * axis.step;
    MoveToEx(dc, plot.left, y(value), nullptr);
    LineTo(dc, plot.right, y(value));
    Text(dc, plot.left - kLabelGap, y(value) - kLabelHalfHeight, TA_RIGHT | TA_TOP,
         Real(value, axis.decimals));
  }
  for (const TimeTick& tick : span.ticks) {
    MoveToEx(dc, span.X(plot, tick.timeMs), plot.top, nullptr);
    LineTo(dc, span.X(plot, tick.timeMs), plot.bottom);
  }
  // A band covers the grid; the curve goes over both.
  PaintBands(dc, pane, plot, span);
  PaintCurve(dc, pane, plot, span, axis.low, axis.high);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  SelectObject(dc, gridPen);
  Rectangle(dc, plot.left - 1, plot.top - 1, plot.right + 1, plot.bottom + 1);
}

void TrendPainter::PaintBands(HDC dc, Pane pane, const Box& plot, const Span& span) {
  const PaneKind& kind = kPaneKinds[pane];
  for (size_t i = span.first; i < span.ring.Size(); ++i) {
    const TrendReading& reading = span.ring.At(i);
    if (!reading.values || !IsTrendFault((*reading.values).*kind.value)) continue;
    const int left = span.X(plot, reading.timeMs);
    const int right =
        std::min(plot.right, std::max(left + kMinBandWidth, span.X(plot, span.EndOf(i))));
    const RECT band = {left, plot.top, right, plot.bottom};
    FillRect(dc, &band, faultBrush);
  }
}

void TrendPainter::PaintCurve(HDC dc, Pane pane, const Box& plot, const Span& span, double low,
                              double high) {
  const PaneKind& kind = kPaneKinds[pane];
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, plot.left, plot.top, plot.right, plot.bottom);
  SelectObject(dc, linePens[pane]);
  auto flush = [&] {
    // A run within one column (a point alone, or seconds of a long span)
    // gets a dash two pixels wide, which a line of no length would not.
    if (!points.empty() && points.front().x == points.back().x) {
      points.push_back({points.back().x + 1, points.back().y});
    }
    if (!points.empty()) Polyline(dc, points.data(), int(points.size()));
    points.clear();
  };
  int64_t last = 0;
  for (size_t i = span.first; i < span.ring.Size(); ++i) {
    const TrendReading& reading = span.ring.At(i);
    const float value = reading.values ? (*reading.values).*kind.value : 0.0f;
    if (!reading.values || !IsTrendNumber(value)) {
      flush();
      continue;
    }
    if (!points.empty() && reading.timeMs - last > kGapMs) flush();
    last = reading.timeMs;
    points.push_back({span.X(plot, reading.timeMs), Row(plot, value, low, high)});
  }
  flush();
  RestoreDC(dc, saved);
}
