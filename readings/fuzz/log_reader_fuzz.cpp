// Fuzz target: arbitrary bytes as a log for `zv3 plot`. Checks what the
// reader promises whatever the file holds: skipped lines told in order,
// within the file and at most kSkippedLinesTold of them, the count at least
// as many; a format change after them and within the file; each reading a
// number or a flag, a number within a single's range; then the picture of
// what was read: one path a series, no number that is not one, the SVG
// closed.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <string_view>

#include "plot/plot_reduction.h"
#include "plot/plot_series.h"
#include "plot/plot_svg.h"
#include "readings/log_reader.h"
#include "readings/reading_fields.h"
#include "tests/support/fuzz_check.h"

namespace {

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

void CheckValue(const LoggedValue& value) {
  if (value.flag == ValueFlag::kNone) {
    FUZZ_CHECK(std::isfinite(value.number) && std::abs(value.number) <= FLT_MAX);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
  const LogContents log = ReadLog(text);

  FUZZ_CHECK(log.skipped.size() <= kSkippedLinesTold);
  FUZZ_CHECK(log.skipped.size() <= log.skippedCount);
  FUZZ_CHECK(log.skippedCount == log.skipped.size() || log.skipped.size() == kSkippedLinesTold);
  for (size_t i = 0; i < log.skipped.size(); ++i) {
    FUZZ_CHECK(log.skipped[i].line >= 1 && log.skipped[i].line <= lines);
    FUZZ_CHECK(!log.skipped[i].why.empty());
    if (i > 0) FUZZ_CHECK(log.skipped[i].line > log.skipped[i - 1].line);
  }
  if (log.formatChangeLine != 0) {
    FUZZ_CHECK(log.formatChangeLine <= lines);
    FUZZ_CHECK(log.format != LoggedFormat::kUnknown);
    if (!log.skipped.empty()) FUZZ_CHECK(log.skipped.back().line < log.formatChangeLine);
  }
  FUZZ_CHECK(log.readings.empty() || log.format != LoggedFormat::kUnknown);
  FUZZ_CHECK(log.readings.size() + log.skippedCount <= lines);
  for (const LoggedReading& reading : log.readings) {
    for (const ReadingField& field : ReadingFields()) {
      if (field.kind == FieldKind::kMeasured) CheckValue(reading.*field.logged);
    }
    if (reading.unit) FUZZ_CHECK(reading.unit->address >= 1 && reading.unit->address <= 247);
  }

  for (PlotQuantity quantity : {PlotQuantity::kTemperature, PlotQuantity::kResistance}) {
    PlotLook look;
    look.quantity = quantity;
    look.title = "fuzz";
    SeriesNames names;
    ReadingSpan span;
    PlotReduction reduction(quantity, std::nullopt, PlotColumns(look));
    size_t readings = 0;
    for (const LoggedReading& reading : log.readings) {
      reduction.Add(names.IndexOf(reading, "fuzz.csv"), reading);
      span.Add(reading.utcMs, PlottedValue(reading, quantity).flag);
    }
    if (log.readings.empty()) continue;
    if (span.fromMs == span.toMs) ++span.toMs;
    const std::vector<PlottedSeries> series =
        reduction.Series(names.Names(), {span.fromMs, span.toMs, PlotColumns(look)});
    for (const PlottedSeries& one : series) {
      FUZZ_CHECK(one.readings > 0);
      readings += one.readings;
    }
    FUZZ_CHECK(readings == log.readings.size());
    std::string svg, why;
    if (!PlotSvg(series, {span.fromMs, span.toMs, log.readings.front().offsetMinutes}, look, svg,
                 why)) {
      FUZZ_CHECK(!why.empty() && svg.empty());
      continue;
    }
    FUZZ_CHECK(CountOf(svg, "<path class=\"series\"") == series.size());
    FUZZ_CHECK(CountOf(svg, "nan") == 0 && CountOf(svg, "inf") == 0);
    FUZZ_CHECK(svg.size() >= 7 && svg.compare(svg.size() - 7, 7, "</svg>\n") == 0);
  }
  return 0;
}
