#include "plot/plot_series.h"

#include <algorithm>

void SeriesGatherer::Add(const LogContents& log, const std::string& fileName) {
  for (const LoggedReading& reading : log.readings) {
    std::string key, name;
    if (reading.unit && reading.unit->serial) {
      name = std::to_string(*reading.unit->serial);
      key = "serial " + name;
    } else if (reading.unit) {
      name = "#" + std::to_string(reading.unit->address);
      key = "address " + name;
    } else {
      name = BaseName(fileName);
      key = "file " + fileName;
    }
    auto [found, added] = indexOfKey.try_emplace(key, series.size());
    if (added) series.push_back({name, {}});
    if (readingCount++ == 0) offsetMinutes = reading.offsetMinutes;
    const LoggedValue& value =
        quantity == PlotQuantity::kTemperature ? reading.temperature : reading.resistance;
    series[found->second].points.push_back({reading.utcMs, value.number, value.flag});
  }
}

std::vector<PlotSeries> SeriesGatherer::Series(int64_t fromMs, int64_t toMs) const {
  std::vector<PlotSeries> cut;
  for (const PlotSeries& one : series) {
    PlotSeries within = {one.name, {}};
    for (const SeriesPoint& point : one.points) {
      if (point.utcMs >= fromMs && point.utcMs <= toMs) within.points.push_back(point);
    }
    // Logs may be given in any order; a log's own lines keep theirs.
    std::stable_sort(within.points.begin(), within.points.end(),
                     [](const SeriesPoint& a, const SeriesPoint& b) { return a.utcMs < b.utcMs; });
    if (!within.points.empty()) cut.push_back(std::move(within));
  }
  return cut;
}

SeriesStats StatsOf(const PlotSeries& series) {
  SeriesStats stats;
  double sum = 0;
  for (const SeriesPoint& point : series.points) {
    if (point.flag != ValueFlag::kNone) continue;
    if (stats.count++ == 0) stats.min = stats.max = point.value;
    stats.min = std::min(stats.min, point.value);
    stats.max = std::max(stats.max, point.value);
    sum += point.value;
  }
  if (stats.count > 0) stats.mean = sum / double(stats.count);
  return stats;
}

bool IsShown(const SeriesPoint& point) {
  return point.flag == ValueFlag::kNone || point.flag == ValueFlag::kFault;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
