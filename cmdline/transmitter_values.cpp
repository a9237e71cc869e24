#include "cmdline/transmitter_values.h"

#include "cmdline/number_value.h"
#include "texts/list_text.h"
#include "transmitter/comm_names.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_names.h"

bool AddressValue(const std::string& text, uint8_t& address, std::string& why) {
  return WholeIn<uint8_t, kMinSlaveAddress, kMaxSlaveAddress>(text, address, why);
}

bool BaudIndexValue(const std::string& text, uint8_t& index, std::string& why) {
  uint64_t value;
  if (ParseWhole(text, 0, UINT32_MAX, value)) {
    for (uint8_t i = 0; i < kBaudIndexCount; ++i) {
      if (BaudRateTable[i] == value) {
        index = i;
        return true;
      }
    }
  }
  why = Quoted(text) + " is not a rate the transmitter speaks (" + RatesText() + ")";
  return false;
}

bool ParityIndexValue(const std::string& text, uint8_t& index, std::string& why) {
  if (ParseParity(text, index)) return true;
  why = Quoted(text) + " is not a parity (none, odd, even or mark, or n, o, e or m)";
  return false;
}

std::string WiresChoices() {
  std::vector<std::string> choices;
  for (unsigned wires = zv3::kFewestWires; wires <= zv3::kMostWires; ++wires)
    choices.push_back(std::to_string(wires));
  return ListText(choices, " or ");
}

std::string RatesText() {
  std::vector<std::string> rates;
  for (uint32_t rate : BaudRateTable)
    rates.push_back(std::to_string(rate));
  return ListText(rates);
}

bool WiresValue(const std::string& text, uint16_t& wiring, std::string& why) {
  uint64_t wires;
  if (!ParseWhole(text, zv3::kFewestWires, zv3::kMostWires, wires)) {
    why = Quoted(text) + " is not a number of wires (" + WiresChoices() + ")";
    return false;
  }
  wiring = uint16_t(wires - zv3::kFewestWires);
  return true;
}

bool SensorValue(const std::string& text, const SensorCatalogue& catalogue, int& position,
                 std::string& why) {
  position = SensorPosition(catalogue, FindSensorByName(catalogue, text));
  if (position >= 0) return true;
  why = Quoted(text) + " is not a sensor type of the catalogue (" + SensorChoices(catalogue) + ")";
  return false;
}

std::string SensorChoices(const SensorCatalogue& catalogue) {
  std::string names;
  catalogue.ForEach(
      [&](const SensorType& type) { names += (names.empty() ? "" : ", ") + Quoted(type.Name()); });
  return names + "; or " + SensorShortNames(catalogue);
}
