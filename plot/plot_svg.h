// plot/: zv3 plot, logs drawn as an SVG picture in memory bounded by its columns.
//
// The SVG picture of `zv3 plot`: the series over wall-clock time, one path
// each in a colour of a colour-blind-safe palette, a series' faults as
// translucent bands of its colour across the plot at their columns (the
// other lines show through), round ticks on both axes and a legend with
// each series' min, max and mean, and of each series with faults, their
// count. Pure.
//
// The parts are marked for readers of the picture: the series'
// <path class="series" data-name=...>, the fault marks' <rect>s in
// <g class="faults" data-name=...>, the ticks' <text class="tick"> with
// data-ms (UTC) or data-value, and the legend's <text class="entry"> and
// <text class="fault-entry">.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plot/series_reduction.h"

constexpr int kDefaultPlotWidth = 1200;
constexpr int kDefaultPlotHeight = 500;
constexpr int kMinPlotWidth = 400;
constexpr int kMinPlotHeight = 300;
constexpr int kMaxPlotSide = 20000;

struct PlotLook {
  std::string title;
  int width = kDefaultPlotWidth, height = kDefaultPlotHeight;
  PlotQuantity quantity = PlotQuantity::kTemperature;
};

// A span of one instant is widened by this much on each side.
constexpr int64_t kInstantMarginMs = 5000;

struct PlotSpan {
  int64_t fromMs = 0, toMs = 0;  // UTC; toMs > fromMs
  int offsetMinutes = 0;         // the zone of the time axis
};

// The colour of the series at `index`, "#rrggbb"; the palette repeats.
const char* SeriesColour(size_t index);
// The opacity of a fault band, over the lines behind it.
extern const char kFaultOpacity[];

// The pixel columns of the plot in a picture of `look`.
int PlotColumns(const PlotLook& look);

// The picture of `series`, each reduced to PlotColumns(look) columns over
// `span`; false with `why` for values that no axis can show (see
// RoundScale).
bool PlotSvg(const std::vector<PlottedSeries>& series, const PlotSpan& span, const PlotLook& look,
             std::string& svg, std::string& why);
