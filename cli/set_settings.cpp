/*
 * Turns what the user or a profile gives for a setting into the number its register takes, and
 * that number or a read-back into text for reports. Both ways in, option text and profile member,
 * end in the same uint16_t, so the writing and the checks need not know where a value came from.
 * The table near the end ties these functions to each setting's write step, and callers go through
 * its rows. A row's place there is both its turn in the writing and its index into
 * SetOptions::changes.
 */
#include "cli/set_settings.h"

#include <iterator>

#include "cli/match_options.h"
#include "cmdline/number_value.h"
#include "cmdline/transmitter_values.h"
#include "readings/value_text.h"
#include "transmitter/comm_names.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_names.h"

namespace {

// A sensor code and table that name no catalogue entry, as read back.
constexpr uint16_t kUnknownSensor = UINT16_MAX;
// What a matched sensor's table is called where it is written.
constexpr char kMatchedTableText[] = "matched table";
// "  \"Pt 100 (3850)\"   or pt100": the display names in a column this wide.
constexpr size_t kSensorNameColumn = 16;

// Readers of one register value, the register's type either way.
template <typename Value>
bool Narrowed(bool (*read)(const std::string&, Value&, std::string&), const std::string& text,
              uint16_t& value, std::string& why) {
  // Value is deduced from the reader passed in, so one helper serves readers whose result type is
  // not the uint16_t that the table's signature asks for.
  Value narrow{};
  // On a refusal `value` keeps what it held, so it counts only after true.
  if (!read(text, narrow, why)) return false;
  value = uint16_t(narrow);
  return true;
}

bool WholeMember(const JsonValue& member, uint64_t min, uint64_t max, uint16_t& value,
                 std::string& why) {
  uint64_t number;
  // The kind is tested first, so a string that happens to hold digits is refused as well. The cast
  // below loses nothing as long as `max` fits 16 bits, which callers must see to.
  if (member.kind != JsonValue::kNumber || !ParseWhole(member.text, min, max, number)) {
    why = "is not a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    return false;
  }
  value = uint16_t(number);
  return true;
}

bool TextMember(const JsonValue& member, std::string& why) {
  if (member.kind == JsonValue::kString) return true;
  why = "is not a text";
  return false;
}

template <uint16_t CommRegisters::*Field>
std::optional<uint16_t> CommReadBack(const ReadBackValues& values, const SensorCatalogue&) {
  // Absent, not zero, when the communication registers were not read: 0 could pass for a stored
  // value.
  if (!values.comm) return {};
  return *values.comm.*Field;
}

// The wiring: "--wiring 2|3|4", the profile's "wires".
bool ReadWires(const std::string& text, const SensorCatalogue&, uint16_t& value, std::string& why) {
  return WiresValue(text, value, why);
}
bool WiresFromProfile(const JsonValue& member, const SensorCatalogue&, uint16_t& value,
                      std::string& why) {
  if (!WholeMember(member, zv3::kFewestWires, zv3::kMostWires, value, why)) return false;
  // The profile gives the number of wires, the register counts from the fewest: with two as the
  // fewest, a profile's 4 is stored as 2. The range check above keeps the subtraction from going
  // below zero.
  value = uint16_t(value - zv3::kFewestWires);
  return true;
}
std::string WiringValueText(uint16_t value, const SensorCatalogue&) { return WiringName(value); }
std::optional<uint16_t> WiringReadBack(const ReadBackValues& values, const SensorCatalogue&) {
  return values.wiring;
}
std::string WiringHelp(const SensorCatalogue&) {
  return "two-, three- or four-wire: unlock, write, restart; zv3\n"
         "waits until the transmitter answers again";
}

bool ReadSensor(const std::string& text, const SensorCatalogue& catalogue, uint16_t& value,
                std::string& why) {
  // Tested before the catalogue lookup, as this name stands for no catalogue entry. The value is
  // just a marker; the curve's table travels in SetOptions::matched and reaches WriteSensor
  // through its context.
  if (text == kMatchedSensorName) {
    value = kMatchedSensor;
    return true;
  }
  int position;
  if (!SensorValue(text, catalogue, position, why)) return false;
  value = uint16_t(position);
  return true;
}
bool SensorFromProfile(const JsonValue& member, const SensorCatalogue& catalogue, uint16_t& value,
                       std::string& why) {
  if (!TextMember(member, why)) return false;
  int position;
  // A name the catalogue lacks shows up here, as a failed position lookup. A profile can therefore
  // yield a catalogue position but not kMatchedSensor.
  if (!SensorPosition(catalogue, FindSensorByName(catalogue, member.text), position)) {
    why = Quoted(member.text) + " is no sensor type of the catalogue";
    return false;
  }
  value = uint16_t(position);
  return true;
}
std::string SensorValueText(uint16_t value, const SensorCatalogue& catalogue) {
  // Must come before the range test: the marker, 65534, lies beyond the catalogue and would
  // otherwise be reported as a custom table, as kUnknownSensor is.
  if (value == kMatchedSensor) return kMatchedTableText;
  return value < kSensorTypeCount ? catalogue.At(value).Name() : kCustomTableText;
}
std::optional<uint16_t> SensorReadBack(const ReadBackValues& values,
                                       const SensorCatalogue& catalogue) {
  // Without the table the sensor counts as not read. A table that was read but matches no entry
  // gives kUnknownSensor instead, which equals neither a position nor kMatchedSensor.
  if (!values.sensorTableRead) return {};
  int position;
  return SensorPosition(catalogue, values.sensor, position) ? uint16_t(position) : kUnknownSensor;
}
std::string SensorHelp(const SensorCatalogue& catalogue) {
  std::string help =
      "unlock, resistance range, coefficient table, sensor code;\n"
      "NAME is one of";
  // "Pt 100 (3850)" has 13 characters and gets 3 spaces. A name of 16 or more gets one, since the
  // unsigned subtraction would wrap for a longer one.
  catalogue.ForEach([&](const SensorType& type) {
    const std::string name = type.Name();
    help +=
        "\n  \"" + name + "\"" +
        std::string(name.size() < kSensorNameColumn ? kSensorNameColumn - name.size() : 1, ' ') +
        "or " + type.ShortName();
  });
  // Lines up with the rows above, whose "or" starts after 2 + 16 + 2 quotes = 20 characters. The
  // name must be a char array, as sizeof then counts its closing NUL: cvd gives 16 + 3 - 4 = 15
  // spaces, and 2 + 3 + 15 = 20.
  return help + "\n  " + kMatchedSensorName +
         std::string(kSensorNameColumn + 3 - sizeof kMatchedSensorName, ' ') +
         "a matched sensor's own curve (below)";
}

bool ReadFilter(const std::string& text, const SensorCatalogue&, uint16_t& value,
                std::string& why) {
  uint64_t seconds;
  if (!WholeValue(text, 0, zv3::kMaxFilterSeconds, seconds, why)) return false;
  value = uint16_t(seconds);
  return true;
}
bool FilterFromProfile(const JsonValue& member, const SensorCatalogue&, uint16_t& value,
                       std::string& why) {
  return WholeMember(member, 0, zv3::kMaxFilterSeconds, value, why);
}
std::string FilterValueText(uint16_t value, const SensorCatalogue&) {
  return IntText(value) + " s";
}
std::optional<uint16_t> FilterReadBack(const ReadBackValues& values, const SensorCatalogue&) {
  return values.filter;
}
std::string FilterHelp(const SensorCatalogue&) {
  return "input filter " + RangeText(0, zv3::kMaxFilterSeconds) + " s";
}

bool ReadAddress(const std::string& text, const SensorCatalogue&, uint16_t& value,
                 std::string& why) {
  return Narrowed(AddressValue, text, value, why);
}
bool AddressFromProfile(const JsonValue& member, const SensorCatalogue&, uint16_t& value,
                        std::string& why) {
  return WholeMember(member, kMinSlaveAddress, kMaxSlaveAddress, value, why);
}
std::string AddressValueText(uint16_t value, const SensorCatalogue&) { return IntText(value); }
std::string AddressHelp(const SensorCatalogue&) {
  return "the transmitter's own address, " + RangeText(kMinSlaveAddress, kMaxSlaveAddress);
}

bool ReadBaud(const std::string& text, const SensorCatalogue&, uint16_t& value, std::string& why) {
  return Narrowed(BaudIndexValue, text, value, why);
}
bool BaudFromProfile(const JsonValue& member, const SensorCatalogue&, uint16_t& value,
                     std::string& why) {
  // A rate in quotes is refused here, since the reader below sees just the text and could not tell
  // it from a number.
  if (member.kind != JsonValue::kNumber) {
    why = "is not a number";
    return false;
  }
  // The option's own reader takes the member's digits, so a profile and --new-baud turn a rate
  // into the same index; the register holds that index, not the rate.
  return Narrowed(BaudIndexValue, member.text, value, why);
}
std::string BaudValueText(uint16_t value, const SensorCatalogue&) { return BaudName(value); }
std::string BaudHelp(const SensorCatalogue&) { return "its own rate"; }

bool ReadParity(const std::string& text, const SensorCatalogue&, uint16_t& value,
                std::string& why) {
  return Narrowed(ParityIndexValue, text, value, why);
}
bool ParityFromProfile(const JsonValue& member, const SensorCatalogue&, uint16_t& value,
                       std::string& why) {
  if (!TextMember(member, why)) return false;
  uint8_t index;
  // The length test comes first, so that nothing longer than one letter passes, whatever
  // ParseParity makes of it.
  if (member.text.size() != 1 || !ParseParity(member.text, index)) {
    why = Quoted(member.text) + " is not N, O, E or M";
    return false;
  }
  value = index;
  return true;
}
std::string ParityValueText(uint16_t value, const SensorCatalogue&) { return ParityName(value); }
std::string ParityHelp(const SensorCatalogue&) { return "its own parity"; }

// The fields are filled by position, in the order SetSetting declares them. The two null pointers
// mark an input setting, as IsComm() tests the first of them. Moving a row changes both the order
// of writing and the positions that index SetOptions::changes.
const SetSetting kSettings[] = {
    {"wiring", "2|3|4", "wiring", "wires", nullptr, nullptr, ReadWires, WiresFromProfile,
     WiringValueText, WiringReadBack, WriteWiring, WiringChangeRequests, true, WiringHelp},
    {"sensor", "NAME", "sensor", "sensor", nullptr, nullptr, ReadSensor, SensorFromProfile,
     SensorValueText, SensorReadBack, WriteSensor, SensorChangeRequests, false, SensorHelp},
    {"filter", "S", "filter", "filter", nullptr, nullptr, ReadFilter, FilterFromProfile,
     FilterValueText, FilterReadBack, WriteRegister<&Transmitter::WriteFilter>, SingleWriteRequests,
     false, FilterHelp},
    {"new-address", "A", "address", "address", &CommRegisters::address, &CommSettings::address,
     ReadAddress, AddressFromProfile, AddressValueText, CommReadBack<&CommRegisters::address>,
     WriteRegister<&Transmitter::WriteAddress>, SingleWriteRequests, false, AddressHelp},
    {"new-baud", "B", "baud rate", "baud_rate", &CommRegisters::baudIndex, &CommSettings::baudIndex,
     ReadBaud, BaudFromProfile, BaudValueText, CommReadBack<&CommRegisters::baudIndex>,
     WriteRegister<&Transmitter::WriteBaudIndex>, SingleWriteRequests, false, BaudHelp},
    {"new-parity", "P", "parity", "parity_letter", &CommRegisters::parityIndex,
     &CommSettings::parityIndex, ReadParity, ParityFromProfile, ParityValueText,
     CommReadBack<&CommRegisters::parityIndex>, WriteRegister<&Transmitter::WriteParityIndex>,
     SingleWriteRequests, false, ParityHelp},
};

}  // namespace

std::span<const SetSetting> SetSettings() { return kSettings; }

const SetSetting& SensorRow() {
  for (const SetSetting& setting : kSettings) {
    // Found by its write step rather than by a fixed index, so the row may move within the table.
    if (setting.write == WriteSensor) return setting;
  }
  return kSettings[0];  // never: the table has its sensor's row
}

// Takes the element's address, so `setting` must be a reference into the table itself; for a copy
// the subtraction has no meaning. The filter's row gives 2.
size_t PositionOf(const SetSetting& setting) { return size_t(&setting - kSettings); }

std::string ChangeText(const SetSetting& setting, uint16_t value,
                       const SensorCatalogue& catalogue) {
  // The row's own text function words the value, so a matched sensor reads "sensor matched table".
  return std::string(setting.label) + " " + setting.text(value, catalogue);
}
