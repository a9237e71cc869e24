/*
 * Holds the one table of a log line's fields and answers questions about it. The writers in
 * log_line.cpp and the reader in log_reader.cpp both walk it through ReadingFields and OnLine, so
 * one table sets the columns written and those expected back.
 */
#include "readings/reading_fields.h"

#include <algorithm>

#include "texts/ui_texts.h"

namespace {

// The rows' order is the order on the line, and a CSV row is read back by position, so moving a
// row would misread logs already written.
constexpr ReadingField kFields[] = {
    {.kind = FieldKind::kTime, .column = "time", .textBefore = ""},
    {.kind = FieldKind::kAddress, .column = "address", .textBefore = "  #"},
    {.kind = FieldKind::kSerial, .column = "serial", .textBefore = " "},
    {.kind = FieldKind::kMeasured,
     .column = "resistance_ohm",
     .textBefore = "  ",
     .name = "resistance",
     .flagColumn = "resistance_flag",
     .textUnit = "Ohm",
     .faultText = ui::kResistanceFault,
     .measured = &Measurement::resistance,
     .logged = &LoggedReading::resistance,
     .sensor = {.key = "resistance", .name = "Resistance", .unit = "\u03a9", .place = 1}},
    {.kind = FieldKind::kMeasured,
     .column = "temperature_c",
     .textBefore = "  ",
     .name = "temperature",
     .flagColumn = "temperature_flag",
     .textUnit = "°C",
     .faultText = ui::kTemperatureFault,
     .measured = &Measurement::temperature,
     .logged = &LoggedReading::temperature,
     .sensor = {.key = "temperature",
                .name = "Temperature",
                .unit = "\u00b0C",
                .deviceClass = "temperature",
                .place = 0}},
};

}  // namespace

std::span<const ReadingField> ReadingFields() { return kFields; }

// The first match counts, so kMeasured would give resistance. The end is not tested: a kind asked
// for needs a row in kFields.
const ReadingField& FieldOfKind(FieldKind kind) {
  return *std::find_if(std::begin(kFields), std::end(kFields),
                       [kind](const ReadingField& field) { return field.kind == kind; });
}

bool IsUnitField(const ReadingField& field) {
  return field.kind == FieldKind::kAddress || field.kind == FieldKind::kSerial;
}

bool OnLine(const ReadingField& field, bool units) { return units || !IsUnitField(field); }

std::vector<std::string> ColumnsOf(const ReadingField& field) {
  if (field.flagColumn == nullptr) return {field.column};
  return {field.column, field.flagColumn};
}

// Must agree with ColumnsOf, since CsvLine checks a row's length by that and steps through its
// cells by this.
size_t ColumnCount(const ReadingField& field) { return field.flagColumn == nullptr ? 1 : 2; }

// Gives 5 names for one unit, the time and two pairs, and 7 for several.
std::vector<std::string> LineColumns(bool units) {
  std::vector<std::string> columns;
  for (const ReadingField& field : kFields) {
    if (!OnLine(field, units)) continue;
    for (std::string& column : ColumnsOf(field))
      columns.push_back(std::move(column));
  }
  return columns;
}

std::vector<std::string> UnitColumns() {
  std::vector<std::string> columns;
  for (const ReadingField& field : kFields) {
    if (IsUnitField(field)) columns.push_back(field.column);
  }
  return columns;
}
