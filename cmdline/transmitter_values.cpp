#include "cmdline/transmitter_values.h"

#include <algorithm>

#include "cmdline/number_value.h"
#include "texts/list_text.h"
#include "transmitter/comm_names.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_names.h"

bool AddressValue(const std::string& text, uint8_t& address, std::string& why) {
  return WholeIn<uint8_t, kMinSlaveAddress, kMaxSlaveAddress>(text, address, why);
}

bool AddressOrBroadcastValue(const std::string& text, uint8_t& address, std::string& why) {
  uint64_t zero = 0;
  if (ParseWhole(text, kBroadcastAddress, kBroadcastAddress, zero)) {
    address = kBroadcastAddress;
    return true;
  }
  return AddressValue(text, address, why);
}

bool AddressListValue(const std::string& text, std::vector<uint8_t>& addresses, std::string& why) {
  std::vector<bool> listed(kMaxSlaveAddress + 1, false);
  std::vector<uint8_t> found;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    const size_t dash = item.find('-');
    uint8_t first = 0, last = 0;
    if (!AddressOrBroadcastValue(item.substr(0, dash), first, why)) return false;
    last = first;
    if (dash != std::string::npos) {
      if (!AddressOrBroadcastValue(item.substr(dash + 1), last, why)) return false;
      if (last < first) {
        why = Quoted(item) + " is not a range: it ends below its start";
        return false;
      }
    }
    for (unsigned address = first; address <= last; ++address) {
      if (listed[address]) {
        why = "the address " + std::to_string(address) + " is listed twice";
        return false;
      }
      listed[address] = true;
      found.push_back(uint8_t(address));
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::sort(found.begin(), found.end());
  addresses = std::move(found);
  return true;
}

bool BaudIndexValue(const std::string& text, uint8_t& index, std::string& why) {
  uint64_t value;
  // Compared as numbers, not as text; the position in BaudRateTable is the index handed back.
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
  // The register counts from the fewest wires: 3 wires give 3 - 2 = 1.
  wiring = uint16_t(wires - zv3::kFewestWires);
  return true;
}

bool SensorValue(const std::string& text, const SensorCatalogue& catalogue, int& position,
                 std::string& why) {
  if (SensorPosition(catalogue, FindSensorByName(catalogue, text), position)) return true;
  why = Quoted(text) + " is not a sensor type of the catalogue (" + SensorChoices(catalogue) + ")";
  return false;
}

std::string SensorChoices(const SensorCatalogue& catalogue) {
  std::string names;
  catalogue.ForEach(
      [&](const SensorType& type) { names += (names.empty() ? "" : ", ") + Quoted(type.Name()); });
  return names + "; or " + SensorShortNames(catalogue);
}
