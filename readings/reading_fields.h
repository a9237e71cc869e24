// readings/: the readings as both programs write and read them, below either.
//
// The fields of a reading as the log's lines carry them, in their order:
// one row a field, with its CSV columns and JSON keys (the same names), its
// form on a text line, where its value comes from and goes to, and how Home
// Assistant shows it. The CSV header, the CSV and JSON lines, the text
// lines, the reader that `zv3 plot` uses, the MQTT reading and the
// discovery configs all go through the rows. Pure.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "readings/logged_reading.h"
#include "transmitter/transmitter_steps.h"

// What a field holds, and so how a line writes and reads it.
enum class FieldKind {
  kTime,      // the time stamp, as a text
  kAddress,   // the unit's slave address, on a log of several
  kSerial,    // the unit's serial number, none before it is read
  kMeasured,  // a number, or none with a flag that says why
};

// A measured value as Home Assistant shows it: a sensor of its unit.
struct DiscoveredSensor {
  const char* key = nullptr;  // of the entity and of its topic; null: not shown
  const char* name = nullptr;
  const char* unit = nullptr;         // of measurement, UTF-8
  const char* deviceClass = nullptr;  // null: Home Assistant has none for it
  // Among a unit's sensors, from 0: Home Assistant lists them in the order
  // their configs come, the temperature first.
  int place = 0;
};

struct ReadingField {
  FieldKind kind;
  const char* column;  // the CSV column and the JSON key
  // Before its text on a text line: two spaces part the fields, a unit's
  // address is "#3", its serial number follows it after one space.
  const char* textBefore;
  // Of a measured value:
  const char* name = nullptr;        // in a text line's flag lists
  const char* flagColumn = nullptr;  // its flag's column and key
  const char* textUnit = nullptr;    // after its number on a text line
  const char* faultText = nullptr;   // on a text line for a value whose bits are all set
  float Measurement::*measured = nullptr;
  LoggedValue LoggedReading::*logged = nullptr;
  DiscoveredSensor sensor = {};
};

std::span<const ReadingField> ReadingFields();
// The one field of a kind that has one row: the time, the address, the serial.
const ReadingField& FieldOfKind(FieldKind kind);
// The address and the serial number: only on a log of several units.
bool IsUnitField(const ReadingField& field);
// Whether a line of a log of one unit, or of several, carries the field.
bool OnLine(const ReadingField& field, bool units);
// A field's columns: its own, and a measured value's flag.
std::vector<std::string> ColumnsOf(const ReadingField& field);
size_t ColumnCount(const ReadingField& field);
// The columns of a line, in order: the CSV header's, the JSON line's keys.
std::vector<std::string> LineColumns(bool units);
// The columns of the fields that name a unit.
std::vector<std::string> UnitColumns();
