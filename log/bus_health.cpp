/*
 * Turns the counts kept by each unit into a text table and a JSON object. Both take a unit's
 * health at the same kind of moment, `nowMs`, so an outage still going on is counted, and both
 * write the outage through SecondsText, so the figures agree. Neither changes the units.
 */
#include "log/bus_health.h"

#include <algorithm>

#include "cmdline/option_values.h"
#include "readings/json_writer.h"
#include "readings/log_line.h"

namespace {

constexpr size_t kColumnGap = 2;

std::string SerialText(const BusUnit& unit) {
  return unit.serial ? std::to_string(*unit.serial) : "?";
}

// Negative times become 0 first; cast as they are, -1 would turn into 4294967295 ms.
std::string SecondsText(int64_t ms) { return IntervalText(uint32_t(std::max<int64_t>(ms, 0))); }

// Columns as wide as their widest cell, two spaces apart.
std::string TableText(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length: the list of widths only grows, and new columns start at width 0.
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t i = 0; i < row.size(); ++i)
      widths[i] = std::max(widths[i], row[i].size());
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Under the 7 letters of "address" a cell "3" gets 7 - 1 + 2 = 8 spaces. The last cell gets
      // none, so lines do not end in blanks.
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + kColumnGap, ' ');
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace

std::string HealthTable(const std::vector<BusUnit>& units, int64_t nowMs) {
  std::vector<std::string> header = {"address", "serial", "readings", "missed"};
  // Headings follow the numbering of FailureKind, the same order in which the counts lie in
  // `failures`; a column added here needs its cell at the same place in the rows below.
  for (size_t kind = 0; kind < kFailureKindCount; ++kind)
    header.push_back(FailureKindText(FailureKind(kind)));
  header.insert(header.end(), {"longest outage", "online"});
  std::vector<std::vector<std::string>> rows = {header};
  for (const BusUnit& unit : units) {
    const UnitHealth health = unit.HealthAt(nowMs);
    std::vector<std::string> row = {std::to_string(unit.Address()), SerialText(unit),
                                    std::to_string(health.readings), std::to_string(health.missed)};
    for (uint64_t count : health.failures)
      row.push_back(std::to_string(count));
    row.push_back(SecondsText(health.longestOutageMs) + " s");
    // Dropped is asked first, since a dropped unit may still count as online.
    row.push_back(unit.dropped ? "dropped" : unit.Online() ? "yes" : "no");
    rows.push_back(row);
  }
  return TableText(rows);
}

std::string StatusJson(const std::vector<BusUnit>& units, int64_t nowMs, const std::string& time) {
  std::vector<JsonObject> entries;
  for (const BusUnit& unit : units) {
    const UnitHealth health = unit.HealthAt(nowMs);
    JsonObject entry;
    entry.Int("address", unit.Address());
    if (unit.serial) {
      entry.Int("serial", *unit.serial);
    } else {
      entry.Null("serial");
    }
    entry.Bool("online", unit.Online() && !unit.dropped)
        .Bool("dropped", unit.dropped)
        .Int("readings", int64_t(health.readings))
        .Int("missed", int64_t(health.missed));
    JsonObject failures;
    for (size_t kind = 0; kind < kFailureKindCount; ++kind)
      failures.Int(FailureKindKey(FailureKind(kind)), int64_t(health.failures[kind]));
    entry.Object("failures", failures)
        .Number("longest_outage_s", SecondsText(health.longestOutageMs));
    if (unit.lastReading) {
      entry.Object("last_reading", LogJsonObject({unit.lastReadingTime, {}, unit.lastReading}));
    } else {
      entry.Null("last_reading");
    }
    entries.push_back(entry);
  }
  JsonObject status;
  status.String("time", time).Objects("units", entries);
  return status.Text();
}
