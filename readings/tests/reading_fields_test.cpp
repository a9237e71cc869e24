// The reading's fields as one table: every line that carries the record
// carries each of its rows, in their order, and a line written and read
// back gives the record it was written from, field by field.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "readings/json_reader.h"
#include "readings/log_line.h"
#include "readings/log_reader.h"
#include "readings/reading_fields.h"
#include "readings/time_stamp.h"
#include "readings/value_text.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_table.h"

namespace {

const float kNoValue = SingleFromBits(zv3::kNoValueBits);
const float kNan = SingleFromBits(0x7FC00000u);
const float kInfinity = SingleFromBits(0x7F800000u);
constexpr char kTime[] = "2024-05-01T14:03:22.004+02:00";

// The columns a line of one unit or of several carries, row by row.
std::vector<std::string> ColumnsOfRows(bool units) {
  std::vector<std::string> columns;
  for (const ReadingField& field : ReadingFields()) {
    if (IsUnitField(field) && !units) continue;
    columns.push_back(field.column);
    if (field.kind == FieldKind::kMeasured) columns.push_back(field.flagColumn);
  }
  return columns;
}

std::vector<std::string> Split(std::string text, char separator) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t end = text.find(separator, from);
    parts.push_back(text.substr(from, end - from));
    if (end == std::string::npos) return parts;
    from = end + 1;
  }
}

TEST(ReadingFieldsTest, EachRowIsWhollyOfItsKindAndNamesColumnsNoOtherRowNames) {
  std::set<std::string> columns;
  for (const ReadingField& field : ReadingFields()) {
    SCOPED_TRACE(field.column);
    const bool measured = field.kind == FieldKind::kMeasured;
    EXPECT_EQ(field.name != nullptr, measured);
    EXPECT_EQ(field.flagColumn != nullptr, measured);
    EXPECT_EQ(field.textUnit != nullptr, measured);
    EXPECT_EQ(field.faultText != nullptr, measured);
    EXPECT_EQ(field.measured != nullptr, measured);
    EXPECT_EQ(field.logged != nullptr, measured);
    EXPECT_TRUE(measured || field.sensor.key == nullptr) << "only a value is a sensor";
    EXPECT_EQ(ColumnCount(field), ColumnsOf(field).size());
    for (const std::string& column : ColumnsOf(field)) {
      EXPECT_FALSE(column.empty());
      EXPECT_EQ(column.find_first_of(",\" "), std::string::npos) << column;
      EXPECT_TRUE(columns.insert(column).second) << column << " twice";
    }
  }
  // The time comes first, the unit's fields after it.
  ASSERT_FALSE(ReadingFields().empty());
  EXPECT_EQ(ReadingFields().front().kind, FieldKind::kTime);
  const std::vector<std::string> bus = ColumnsOfRows(true), units = UnitColumns();
  ASSERT_GT(bus.size(), units.size());
  EXPECT_EQ(std::vector<std::string>(bus.begin() + 1, bus.begin() + 1 + long(units.size())), units);
}

// A row added shows up in the CSV header, in the cells of a row and in the
// keys of a JSON line (the order of the header).
TEST(ReadingFieldsTest, TheHeaderTheCsvRowAndTheJsonLineCarryEveryRow) {
  for (bool units : {false, true}) {
    SCOPED_TRACE(units ? "several units" : "one unit");
    const std::vector<std::string> columns = ColumnsOfRows(units);
    EXPECT_EQ(LineColumns(units), columns);
    EXPECT_EQ(Split(LogCsvHeader(units), ','), columns);
    for (const std::optional<Measurement>& reading :
         {std::optional<Measurement>(Measurement{21.49f, 108.38f}), std::optional<Measurement>()}) {
      LogEntry entry = {kTime, std::nullopt, reading};
      if (units) entry.unit = LogUnit{3, 23050017u};
      EXPECT_EQ(Split(LogCsvLine(entry), ',').size(), columns.size()) << LogCsvLine(entry);
      JsonValue json;
      std::string error;
      ASSERT_TRUE(ParseJson(LogJsonLine(entry), json, error)) << error;
      EXPECT_EQ(json.names, columns) << LogJsonLine(entry);
    }
  }
}

// A text line names each value that has a flag in the flag's list.
TEST(ReadingFieldsTest, ATextLineNamesEveryValueInItsFlagsList) {
  std::string names;
  for (const ReadingField& field : ReadingFields()) {
    if (field.kind == FieldKind::kMeasured)
      names += (names.empty() ? "" : ", ") + std::string(field.name);
  }
  Measurement faults{}, nans{};
  for (const ReadingField& field : ReadingFields()) {
    if (field.kind != FieldKind::kMeasured) continue;
    faults.*field.measured = kNoValue;
    nans.*field.measured = kNan;
  }
  const std::string fault = LogTextLine({kTime, std::nullopt, faults});
  EXPECT_TRUE(fault.ends_with("  fault: " + names + "\n")) << fault;
  const std::string nan = LogTextLine({kTime, std::nullopt, nans});
  EXPECT_TRUE(nan.ends_with("  nan: " + names + "\n")) << nan;
  for (const ReadingField& field : ReadingFields()) {
    if (field.kind != FieldKind::kMeasured) continue;
    EXPECT_NE(fault.find(field.faultText), std::string::npos) << fault;
    EXPECT_NE(nan.find(field.textUnit), std::string::npos) << nan;
  }
}

// Each field of a record as it comes back from a line, against the record.
void ExpectReadBack(const LogEntry& entry, const LoggedReading& read) {
  ASSERT_EQ(read.unit.has_value(), entry.unit.has_value());
  for (const ReadingField& field : ReadingFields()) {
    SCOPED_TRACE(field.column);
    if (!OnLine(field, entry.unit.has_value())) continue;
    switch (field.kind) {
      case FieldKind::kTime: {
        ParsedTimeStamp stamp;
        ASSERT_TRUE(ParseTimeStamp(entry.time, stamp));
        EXPECT_EQ(read.utcMs, stamp.utcMs);
        EXPECT_EQ(read.offsetMinutes, stamp.offsetMinutes);
        break;
      }
      case FieldKind::kAddress: EXPECT_EQ(read.unit->address, entry.unit->address); break;
      case FieldKind::kSerial: EXPECT_EQ(read.unit->serial, entry.unit->serial); break;
      case FieldKind::kMeasured: {
        const LoggedValue& value = read.*field.logged;
        if (!entry.reading) {
          EXPECT_EQ(value.flag, entry.offline ? ValueFlag::kOffline : ValueFlag::kMissed);
          break;
        }
        const float written = (*entry.reading).*field.measured;
        EXPECT_EQ(value.flag, FlagOf(written));
        // The number as the line writes it: two decimals, or all the
        // digits of one too large for them.
        if (value.flag == ValueFlag::kNone) {
          EXPECT_DOUBLE_EQ(value.number, std::stod(MachineNumber(written)));
        }
        break;
      }
    }
  }
}

TEST(ReadingFieldsTest, ALineWrittenAndReadBackGivesTheSameRecordInEveryField) {
  // Every measured value of a reading at once, whichever rows there are.
  const auto all = [](float value) {
    Measurement reading{};
    for (const ReadingField& field : ReadingFields()) {
      if (field.kind == FieldKind::kMeasured) reading.*field.measured = value;
    }
    return reading;
  };
  const LogEntry entries[] = {
      {kTime, std::nullopt, Measurement{21.49f, 108.38f}},
      {"2024-12-31T23:59:59.999-05:30", std::nullopt, Measurement{-12.5f, 0.0f}},
      {kTime, std::nullopt, all(kNoValue)},
      {kTime, std::nullopt, all(kNan)},
      {kTime, std::nullopt, all(kInfinity)},
      {kTime, std::nullopt, all(3e30f)},
      {kTime, std::nullopt, Measurement{kNan, 108.41f}},
      {kTime, std::nullopt, std::nullopt},
      {kTime, LogUnit{3, 23050017u}, Measurement{21.49f, 108.38f}},
      {kTime, LogUnit{247, UINT32_MAX}, all(kNoValue)},
      {kTime, LogUnit{1, std::nullopt}, std::nullopt},
      {kTime, LogUnit{4, 23050018u}, std::nullopt, true},
  };
  for (const LogEntry& entry : entries) {
    const std::string lines[] = {
        LogCsvHeader(entry.unit.has_value()) + LogCsvLine(entry),
        LogJsonLine(entry),
    };
    for (const std::string& text : lines) {
      SCOPED_TRACE(text);
      const LogContents log = ReadLog(text);
      ASSERT_EQ(log.skippedCount, 0u) << log.skipped.at(0).why;
      ASSERT_EQ(log.readings.size(), 1u);
      ExpectReadBack(entry, log.readings[0]);
    }
  }
}

}  // namespace
