// The series of `zv3 plot`: one for each unit of the logs, named by its
// serial number, else by its address, else by the log's name, in the order
// they first appear. Pure.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "readings/log_reader.h"

enum class PlotQuantity { kTemperature, kResistance };

// Min, max and mean of a series' values; count 0: it has none.
struct SeriesStats {
  size_t count = 0;
  double min = 0, max = 0, mean = 0;
};

class SeriesNames {
 public:
  // The index of the series of `reading`, from `log` (which names its unit
  // when its lines do not); a new one at its first reading.
  size_t IndexOf(const LoggedReading& reading, const std::string& log);
  const std::vector<std::string>& Names() const { return names; }

 private:
  std::vector<std::string> names;
  std::map<std::string, size_t> indexOfKey;
};

// The value of the quantity plotted, or its flag.
const LoggedValue& PlottedValue(const LoggedReading& reading, PlotQuantity quantity);
// Whether a reading has something to show: a value or a fault.
bool IsShown(ValueFlag flag);
// A log's name without its folders; standard input's for "-".
std::string BaseName(const std::string& path);
// Standard input's name as a log.
extern const char kStandardInput[];
