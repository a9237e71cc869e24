// The series of `zv3 plot`: one for each unit of the logs, named by its
// serial number, else by its address, else by the file's name, with the
// readings of the quantity plotted in time order. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "readings/log_reader.h"

enum class PlotQuantity { kTemperature, kResistance };

// One reading of the quantity: its value, or the flag that says why it has
// none (a gap, or a fault mark).
struct SeriesPoint {
  int64_t utcMs = 0;
  double value = 0;
  ValueFlag flag = ValueFlag::kNone;
};

struct PlotSeries {
  std::string name;
  std::vector<SeriesPoint> points;
};

// Min, max and mean of a series' values; count 0: it has none.
struct SeriesStats {
  size_t count = 0;
  double min = 0, max = 0, mean = 0;
};

class SeriesGatherer {
 public:
  explicit SeriesGatherer(PlotQuantity quantity) : quantity(quantity) {}
  // The readings of one log, `fileName` naming its unit when its lines do
  // not.
  void Add(const LogContents& log, const std::string& fileName);
  // The series in the order they first appeared, each in time order, with
  // the points between `fromMs` and `toMs` (both included); a series
  // without any there is left out.
  std::vector<PlotSeries> Series(int64_t fromMs, int64_t toMs) const;
  // The zone of the time axis: the first reading's offset.
  int OffsetMinutes() const { return offsetMinutes; }
  size_t ReadingCount() const { return readingCount; }
  PlotQuantity Quantity() const { return quantity; }

 private:
  PlotQuantity quantity;
  std::vector<PlotSeries> series;
  std::map<std::string, size_t> indexOfKey;
  int offsetMinutes = 0;
  size_t readingCount = 0;
};

SeriesStats StatsOf(const PlotSeries& series);
// Whether a point has something to show: a value or a fault.
bool IsShown(const SeriesPoint& point);
// A log's file name without its folders.
std::string BaseName(const std::string& path);
