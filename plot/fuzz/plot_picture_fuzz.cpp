// Fuzz target: zv3 plot from a log's bytes to its picture. The input's
// first line is the title, its second the log's file name (which names a
// series of a log of one unit), the rest the log. Whatever they hold, the
// picture is well-formed XML, an <svg> that an XML parser reads, or it is
// refused with a reason; and it is made within the memory the fuzzer
// allows (-rss_limit_mb, -malloc_limit_mb in bench/fuzz.sh).
#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "plot/plot_reduction.h"
#include "plot/plot_series.h"
#include "plot/plot_svg.h"
#include "readings/log_reader.h"
#include "tests/support/fuzz_check.h"

namespace {

std::string_view NextLine(std::string_view& text) {
  const size_t end = std::min(text.find('\n'), text.size());
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  return line;
}

// Whether libxml2 reads `svg` as a document whose root is <svg>.
bool WellFormedSvg(const std::string& svg) {
  xmlDoc* document = xmlReadMemory(svg.data(), int(svg.size()), "plot.svg", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (document == nullptr) return false;
  const xmlNode* root = xmlDocGetRootElement(document);
  const bool svgRoot =
      root != nullptr && std::strcmp(reinterpret_cast<const char*>(root->name), "svg") == 0;
  xmlFreeDoc(document);
  return svgRoot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  PlotLook look;
  look.title = std::string(NextLine(input));
  const std::string fileName(NextLine(input));
  const LogContents log = ReadLog(input);

  for (PlotQuantity quantity : {PlotQuantity::kTemperature, PlotQuantity::kResistance}) {
    look.quantity = quantity;
    const int pixels = PlotColumns(look);
    SeriesNames names;
    ReadingSpan readings;
    std::vector<size_t> indexes;
    // As from a log read once, its span growing with the readings.
    PlotReduction growing(quantity, std::nullopt, pixels);
    for (const LoggedReading& reading : log.readings) {
      indexes.push_back(names.IndexOf(reading, fileName));
      readings.Add(reading.utcMs, PlottedValue(reading, quantity).flag);
      growing.Add(indexes.back(), reading);
    }
    if (log.readings.empty()) continue;
    PlotSpan span = {readings.fromMs, readings.toMs, log.readings.front().offsetMinutes};
    if (span.fromMs == span.toMs) {
      span.fromMs -= kInstantMarginMs;
      span.toMs += kInstantMarginMs;
    }
    const ColumnSpan columns = {span.fromMs, span.toMs, pixels};
    // As from a log read twice, the span known.
    PlotReduction known(quantity, columns, pixels);
    for (size_t i = 0; i < log.readings.size(); ++i)
      known.Add(indexes[i], log.readings[i]);
    for (const PlotReduction* reduction : {&growing, &known}) {
      FUZZ_CHECK(reduction->StoredStretches() <= names.Names().size() * size_t(pixels) *
                                                     kGrowingColumnsPerPixel * kStretchesPerColumn);
      std::string svg, why;
      if (!PlotSvg(reduction->Series(names.Names(), columns), span, look, svg, why)) {
        FUZZ_CHECK(!why.empty());
        continue;
      }
      FUZZ_CHECK(WellFormedSvg(svg));
    }
  }
  return 0;
}
