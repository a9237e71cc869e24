/*
 * Renders the units as one text, family by family. A fixed table pairs each metric's name, type
 * and help with a function that gives one unit's samples; PrometheusText walks it in order, writes
 * the header and puts the unit's labels before those of each sample. A unit whose function gives
 * no sample is left out of that family, while the header stays. The log's start time belongs to no
 * unit, so it comes last, with the port as its only label.
 */
#include "log/prometheus_text.h"

#include <cmath>
#include <functional>
#include <optional>

#include "readings/value_text.h"
#include "runtime/time_units.h"

namespace {

// What a unit gives a metric: its samples, each with the labels that
// follow the unit's own and its value; none while it has no value.
struct Sample {
  std::string labels;  // ",kind=\"no_answer\"" or empty
  std::string value;
};
using Samples = std::function<std::vector<Sample>(const BusUnit&, const UnitHealth&)>;

std::string Whole(uint64_t value) { return std::to_string(value); }

// Seconds since the epoch, to the millisecond.
std::string EpochSeconds(int64_t epochMs) {
  // Adding 1000 makes the remainder four digits long, so cutting the first keeps the leading
  // zeros: 1714565002004 leaves 4, 1004 becomes "004", and the result is 1714565002.004. This
  // needs a time not before the epoch.
  const std::string ms = std::to_string(epochMs % kMsPerSecond + kMsPerSecond).substr(1);
  return std::to_string(epochMs / kMsPerSecond) + "." + ms;
}

// A measured value of the last request, when it answered with one.
std::vector<Sample> MeasuredSamples(const BusUnit& unit, float Measurement::*value) {
  // Both are tested, since having a reading does not tell whether the last request was answered.
  if (!unit.lastReading || unit.Missing()) return {};
  const float measured = (*unit.lastReading).*value;
  if (FlagOf(measured) != ValueFlag::kNone) return {};
  return {{"", MachineNumber(measured)}};
}

struct Family {
  const char* name;
  const char* type;
  const char* help;
  Samples samples;
};

const std::vector<Family>& Families() {
  // Built on the first call and shared from then on; the order here is the order in the text.
  static const std::vector<Family> families = {
      {"zv3_temperature_celsius", "gauge", "Temperature of the transmitter's last reading.",
       [](const BusUnit& unit, const UnitHealth&) {
         return MeasuredSamples(unit, &Measurement::temperature);
       }},
      {"zv3_resistance_ohms", "gauge", "Resistance of the transmitter's last reading.",
       [](const BusUnit& unit, const UnitHealth&) {
         return MeasuredSamples(unit, &Measurement::resistance);
       }},
      {"zv3_up", "gauge", "Whether the transmitter answered its last request (1) or not (0).",
       [](const BusUnit& unit, const UnitHealth&) {
         // Always gives a sample, so a silent unit shows 0 here while its measured values are
         // absent.
         const bool up = !unit.dropped && unit.identified && !unit.Missing();
         return std::vector<Sample>{{"", up ? "1" : "0"}};
       }},
      {"zv3_readings_total", "counter", "Readings logged, the missed ones included.",
       [](const BusUnit&, const UnitHealth& health) {
         return std::vector<Sample>{{"", Whole(health.readings)}};
       }},
      {"zv3_missed_total", "counter", "Readings missed.",
       [](const BusUnit&, const UnitHealth& health) {
         return std::vector<Sample>{{"", Whole(health.missed)}};
       }},
      {"zv3_failures_total", "counter", "Failed requests, by kind.",
       [](const BusUnit&, const UnitHealth& health) {
         std::vector<Sample> samples;
         // Kinds with a count of 0 are written too, so each series is there from the first text
         // on. The comma in front joins the kind to the unit's labels.
         for (size_t kind = 0; kind < kFailureKindCount; ++kind) {
           samples.push_back({",kind=\"" + std::string(FailureKindKey(FailureKind(kind))) + "\"",
                              Whole(health.failures[kind])});
         }
         return samples;
       }},
      {"zv3_last_reading_timestamp_seconds", "gauge",
       "When the transmitter's last reading came, in seconds since the epoch.",
       [](const BusUnit& unit, const UnitHealth&) {
         // Missing() is not asked here, unlike for the measured values: a reading still held after
         // a miss keeps its time.
         if (!unit.lastReading) return std::vector<Sample>{};
         return std::vector<Sample>{{"", EpochSeconds(unit.lastReadingEpochMs)}};
       }},
  };
  return families;
}

std::string Header(const char* name, const char* type, const char* help) {
  return std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

// One pass over the input, so the backslashes it adds are not escaped again: \\.\COM10 becomes
// \\\\.\\COM10.
std::string PrometheusLabel(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '\\' || c == '"') {
      escaped += '\\';
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string PrometheusText(const std::vector<BusUnit>& units, const std::string& port,
                           int64_t startEpochMs, int64_t nowMs) {
  const std::string portLabel = "port=\"" + PrometheusLabel(port) + "\"";
  std::string text;
  // Families outside and units inside, because the format wants all lines of a metric in one
  // group.
  for (const Family& family : Families()) {
    text += Header(family.name, family.type, family.help);
    for (const BusUnit& unit : units) {
      // An unknown serial number gives serial="", so the set of label names stays the same for
      // every unit.
      const std::string labels = "address=\"" + std::to_string(unit.Address()) + "\",serial=\"" +
                                 (unit.serial ? std::to_string(*unit.serial) : "") + "\"," +
                                 portLabel;
      for (const Sample& sample : family.samples(unit, unit.HealthAt(nowMs)))
        text +=
            std::string(family.name) + "{" + labels + sample.labels + "} " + sample.value + "\n";
    }
  }
  text += Header("zv3_log_start_time_seconds", "gauge",
                 "When the log started, in seconds since the epoch.");
  text += "zv3_log_start_time_seconds{" + portLabel + "} " + EpochSeconds(startEpochMs) + "\n";
  return text;
}
