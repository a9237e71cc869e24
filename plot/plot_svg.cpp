/*
 * Builds the whole SVG document as one string. PlotSvg first fixes a Layout, because the legend's
 * rows decide how much height is left for the plot, then a value scale from the series'
 * statistics, and hands both to the helpers that write the parts. What is written later is painted
 * on top: background, fault bands, grid and ticks, frame, lines, legend. A series' index picks its
 * colour, so its bands, its line and its legend entries match.
 */
#include "plot/plot_svg.h"

#include <algorithm>
#include <cstdio>

#include "plot/plot_columns.h"
#include "plot/plot_ticks.h"
#include "plot/xml_text.h"
#include "readings/value_text.h"

namespace {

// Told apart with every kind of colour blindness; the yellow, faint on
// white, comes last.
constexpr const char* kPalette[] = {"#0072b2", "#e69f00", "#009e73", "#cc79a7",
                                    "#56b4e9", "#d55e00", "#000000", "#f0e442"};
constexpr char kGridColour[] = "#dddddd";
constexpr char kAxisColour[] = "#333333";
constexpr char kFont[] = "DejaVu Sans, Arial, sans-serif";
constexpr int kFontSize = 12;
constexpr int kTitleSize = 15;
constexpr int kLineWidth = 2;

// The margins around the plot, in pixels.
constexpr int kLeft = 76;
constexpr int kRight = 24;
constexpr int kTop = 40;
constexpr int kTickLength = 5;
constexpr int kTimeLabels = 40;  // below the plot: the time and the date
constexpr int kLegendRow = 20;
constexpr int kLegendColumn = 330;
constexpr int kLegendSwatch = 16;
constexpr int kLeastPlotHeight = 40;
// Between ticks, at least.
constexpr int kTimeTickPixels = 90;
constexpr int kValueTickPixels = 40;
constexpr int kFaultSwatchHeight = 10;

// zv3's names of the quantities, as its text lines and reports have them.
constexpr char kTemperatureAxis[] = "Temperature [°C]";
constexpr char kResistanceAxis[] = "Resistance [Ohm]";

struct Layout {
  int left = kLeft, top = kTop, width = 0, height = 0;  // of the plot
  int legendTop = 0, legendPerRow = 1;
};

Layout LayoutOf(const PlotLook& look, size_t entries) {
  Layout layout;
  layout.width = PlotColumns(look);
  // At the default width the plot is 1100 pixels wide, which gives 1100 / 330 = 3 entries a row;
  // the lower limit of 1 keeps the divisions by legendPerRow valid in a narrow plot.
  layout.legendPerRow = std::max(1, layout.width / kLegendColumn);
  // Rounded up: 4 entries at 3 a row take (4 + 3 - 1) / 3 = 2 rows. A picture 500 high then leaves
  // 500 - 40 - 40 - 40 = 380 for the plot, and its legend starts at 460.
  const int rows = int((entries + size_t(layout.legendPerRow) - 1) / size_t(layout.legendPerRow));
  layout.height = std::max(kLeastPlotHeight, look.height - kTop - kTimeLabels - rows * kLegendRow);
  layout.legendTop = kTop + layout.height + kTimeLabels;
  return layout;
}

std::string Pixels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string Text(const std::string& attributes, const std::string& content) {
  return "<text " + attributes + ">" + XmlText(content) + "</text>\n";
}

// The plot's y of a value.
struct ValueAxis {
  ValueScale scale;
  // Not owned: the Layout must outlive the axis.
  const Layout* layout;
  // SVG's y grows downwards, so the distance is taken from scale.high. On a scale of 0 to 10 with
  // top 40 and height 380, 10 lies at 40, 7.5 at 135 and 0 at 420.
  double Y(double value) const {
    return layout->top + (scale.high - value) / (scale.high - scale.low) * layout->height;
  }
};

// A run opens with M, which lifts the pen and so keeps the breaks open; its later columns are
// joined on with L. Within a column the line goes from first to second, covering the whole range
// of its values.
std::string SeriesPath(const ReducedSeries& reduced, const ValueAxis& axis, const Layout& layout) {
  std::string d;
  char point[64];
  for (const ColumnRun& run : reduced.runs) {
    bool first = true;
    for (const ColumnValues& column : run) {
      // The middle of the pixel column: column 10 lies at 76 + 10 + 0.5 = 86.5.
      const double x = layout.left + column.column + 0.5;
      // A run of one value is a dot: a line of no length, with round caps.
      std::snprintf(point, sizeof point, "%c%.1f %.1fL%.1f %.1f", first ? 'M' : 'L', x,
                    axis.Y(column.first), x, axis.Y(column.second));
      d += point;
      first = false;
    }
  }
  return d;
}

std::string FaultMarks(const PlottedSeries& series, const char* colour, const Layout& layout) {
  const std::vector<int>& columns = series.reduced.faultColumns;
  if (columns.empty()) return "";
  std::string marks = "<g class=\"faults\" data-name=\"" + XmlText(series.name) + "\" fill=\"" +
                      colour + "\" fill-opacity=\"" + kFaultOpacity +
                      "\" shape-rendering=\"crispEdges\">\n";
  // Neighbouring columns share one rect: 4, 5, 6 and 9 give a band 3 wide at 4 and one 1 wide at
  // 9. The columns must ascend without repeats, or overlapping translucent rects would show
  // darker.
  for (size_t i = 0; i < columns.size();) {
    size_t end = i + 1;
    while (end < columns.size() && columns[end] == columns[end - 1] + 1)
      ++end;
    marks += "<rect x=\"" + std::to_string(layout.left + columns[i]) + "\" y=\"" +
             std::to_string(layout.top) + "\" width=\"" + std::to_string(end - i) + "\" height=\"" +
             std::to_string(layout.height) + "\"/>\n";
    i = end;
  }
  return marks + "</g>\n";
}

std::string ValueTicks(const ValueAxis& axis, const Layout& layout) {
  std::string ticks = "<g class=\"value-ticks\" text-anchor=\"end\">\n";
  const int right = layout.left + layout.width;
  for (double value : axis.scale.ticks) {
    const std::string y = Pixels(axis.Y(value));
    const std::string text = TickText(value, axis.scale.decimals);
    ticks += "<line x1=\"" + std::to_string(layout.left - kTickLength) + "\" x2=\"" +
             std::to_string(right) + "\" y1=\"" + y + "\" y2=\"" + y + "\" stroke=\"" +
             kGridColour + "\"/>\n";
    ticks += Text("class=\"tick\" x=\"" + std::to_string(layout.left - kTickLength - 3) +
                      "\" y=\"" + y + "\" dy=\"4\" data-value=\"" + text + "\"",
                  text);
  }
  return ticks + "</g>\n";
}

std::string TimeTickMarks(const PlotSpan& span, const Layout& layout) {
  std::string ticks = "<g class=\"time-ticks\" text-anchor=\"middle\">\n";
  const int bottom = layout.top + layout.height;
  for (const TimeTick& tick : TimeTicks(span.fromMs, span.toMs, span.offsetMinutes,
                                        std::max(2, layout.width / kTimeTickPixels))) {
    // The division needs toMs > fromMs. A tick a quarter into the span of a plot 1100 wide lies at
    // 76 + 275 = 351.0.
    const std::string x = Pixels(layout.left + double(tick.utcMs - span.fromMs) /
                                                   double(span.toMs - span.fromMs) * layout.width);
    ticks += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + std::to_string(layout.top) +
             "\" y2=\"" + std::to_string(bottom + kTickLength) + "\" stroke=\"" + kGridColour +
             "\"/>\n";
    ticks += Text("class=\"tick\" x=\"" + x + "\" y=\"" + std::to_string(bottom + 18) +
                      "\" data-ms=\"" + std::to_string(tick.utcMs) + "\"",
                  tick.label);
    if (!tick.date.empty()) {
      ticks += Text("class=\"date\" x=\"" + x + "\" y=\"" + std::to_string(bottom + 33) + "\"",
                    tick.date);
    }
  }
  return ticks + "</g>\n";
}

std::string StatsText(const PlottedSeries& series) {
  const SeriesStats& stats = series.stats;
  // Min, max and mean are mere zeros here and must not be printed as if measured.
  if (stats.count == 0) return series.name + "  no value";
  auto number = [](double value) { return TickText(value, kMeasuredDecimals); };
  return series.name + "  min " + number(stats.min) + "  max " + number(stats.max) + "  mean " +
         number(stats.mean);
}

std::string FaultsText(const PlottedSeries& series) {
  return series.name + " — " + std::to_string(series.faults) +
         (series.faults == 1 ? " fault" : " faults");
}

// Must count just what Legend adds, as LayoutOf reserves the rows from it: three series, one of
// them with faults, make 4.
size_t LegendEntries(const std::vector<PlottedSeries>& series) {
  size_t entries = series.size();
  for (const PlottedSeries& one : series)
    entries += one.faults > 0;
  return entries;
}

// Each series' entry, then an entry for the faults of each series that has
// them, with a swatch of its bands.
std::string Legend(const std::vector<PlottedSeries>& series, const Layout& layout) {
  std::string legend = "<g class=\"legend\">\n";
  size_t entry = 0;
  // Places the next entry, filling rows from the left: at 3 a row, entry 4 is the second of the
  // second row, at x 76 + 330 = 406.
  auto add = [&](const char* colour, bool faults, const std::string& text) {
    const int x = layout.left + int(entry % size_t(layout.legendPerRow)) * kLegendColumn;
    const int y = layout.legendTop + int(entry / size_t(layout.legendPerRow)) * kLegendRow + 12;
    const int height = faults ? kFaultSwatchHeight : kLineWidth + 1;
    legend += "<rect x=\"" + std::to_string(x) + "\" y=\"" +
              std::to_string(faults ? y - kFaultSwatchHeight + 1 : y - 6) + "\" width=\"" +
              std::to_string(kLegendSwatch) + "\" height=\"" + std::to_string(height) +
              "\" fill=\"" + colour + "\"" +
              (faults ? std::string(" fill-opacity=\"") + kFaultOpacity + "\"" : "") + "/>\n";
    // Without xml:space the double spaces of StatsText would collapse to one.
    legend += Text(std::string("class=\"") + (faults ? "fault-entry" : "entry") +
                       "\" xml:space=\"preserve\" x=\"" + std::to_string(x + kLegendSwatch + 6) +
                       "\" y=\"" + std::to_string(y) + "\"",
                   text);
    ++entry;
  };
  for (size_t i = 0; i < series.size(); ++i)
    add(SeriesColour(i), false, StatsText(series[i]));
  // The count in entry runs on from the first loop, so the faults follow the last series, in its
  // row if there is room.
  for (size_t i = 0; i < series.size(); ++i) {
    if (series[i].faults > 0) add(SeriesColour(i), true, FaultsText(series[i]));
  }
  return legend + "</g>\n";
}

}  // namespace

const char kFaultOpacity[] = "0.3";

// Also the plot's width in LayoutOf, so one column is one pixel, and SeriesPath and FaultMarks can
// add column numbers to layout.left as they are.
int PlotColumns(const PlotLook& look) { return look.width - kLeft - kRight; }

const char* SeriesColour(size_t index) {
  return kPalette[index % (sizeof kPalette / sizeof kPalette[0])];
}

// The old content of svg is replaced, not appended to, and only once a scale is found; on false it
// is left as it was.
bool PlotSvg(const std::vector<PlottedSeries>& series, const PlotSpan& span, const PlotLook& look,
             std::string& svg, std::string& why) {
  const Layout layout = LayoutOf(look, LegendEntries(series));
  double low = 1, high = 0;  // none yet
  for (const PlottedSeries& one : series) {
    const SeriesStats& stats = one.stats;
    if (stats.count == 0) continue;
    low = high < low ? stats.min : std::min(low, stats.min);
    high = std::max(high, stats.max);
  }
  // When no series has a value, low is still above high, which RoundScale answers with an axis
  // from 0 to 1, so the picture is drawn all the same.
  const std::optional<ValueScale> scale =
      RoundScale(low, high, std::max(1, layout.height / kValueTickPixels));
  if (!scale) {
    why = "the values from " + TickText(low, kMeasuredDecimals) + " to " +
          TickText(high, kMeasuredDecimals) +
          " lie too close together for their size: no axis tells them apart";
    return false;
  }
  const ValueAxis axis = {*scale, &layout};
  const std::string width = std::to_string(look.width), height = std::to_string(look.height);
  svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
      "\" font-family=\"" + kFont + "\" font-size=\"" + std::to_string(kFontSize) + "\">\n";
  svg += "<title>" + XmlText(look.title) + "</title>\n";
  svg += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"#ffffff\"/>\n";
  svg += Text("x=\"" + std::to_string(look.width / 2) + "\" y=\"24\" text-anchor=\"middle\" " +
                  "font-size=\"" + std::to_string(kTitleSize) + "\"",
              look.title);
  // The bands go in before the grid and the lines, which are therefore painted over them.
  for (size_t i = 0; i < series.size(); ++i)
    svg += FaultMarks(series[i], SeriesColour(i), layout);
  svg += ValueTicks(axis, layout);
  svg += TimeTickMarks(span, layout);
  svg += "<rect x=\"" + std::to_string(layout.left) + "\" y=\"" + std::to_string(layout.top) +
         "\" width=\"" + std::to_string(layout.width) + "\" height=\"" +
         std::to_string(layout.height) + "\" fill=\"none\" stroke=\"" + kAxisColour + "\"/>\n";
  const int middle = layout.top + layout.height / 2;
  // Turned a quarter to the left about its own anchor, so that it reads upwards and stays centred
  // on the plot's height.
  svg += Text("x=\"16\" y=\"" + std::to_string(middle) + "\" text-anchor=\"middle\" " +
                  "transform=\"rotate(-90 16 " + std::to_string(middle) + ")\"",
              look.quantity == PlotQuantity::kTemperature ? kTemperatureAxis : kResistanceAxis);
  // A path is filled with black unless told otherwise, hence the fill of none; the round caps are
  // what makes the dots of SeriesPath visible.
  svg += "<g fill=\"none\" stroke-width=\"" + std::to_string(kLineWidth) +
         "\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
  for (size_t i = 0; i < series.size(); ++i) {
    svg += "<path class=\"series\" data-name=\"" + XmlText(series[i].name) + "\" stroke=\"" +
           SeriesColour(i) + "\" d=\"" + SeriesPath(series[i].reduced, axis, layout) + "\"/>\n";
  }
  svg += "</g>\n";
  svg += Legend(series, layout);
  svg += "</svg>\n";
  return true;
}
