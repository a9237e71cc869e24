// The transmitter's settings as both programs take them on their command
// lines, as the values its registers hold. Each returns false with `why`
// (naming the text and what would do) for a text that is not accepted.
// Pure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transmitter/sensor_catalogue.h"

// A slave address, in decimal.
bool AddressValue(const std::string& text, uint8_t& address, std::string& why);
// The same, or 0: the broadcast, which no unit answers, taken so that the
// command can say why not on the line it was given for.
bool AddressOrBroadcastValue(const std::string& text, uint8_t& address, std::string& why);
// Addresses and ranges of them, "1,3,10-12", each address once; in
// ascending order. 0 is taken as by AddressOrBroadcastValue.
bool AddressListValue(const std::string& text, std::vector<uint8_t>& addresses, std::string& why);
// "1200, 2400, ..., 115200": the rates the transmitter speaks.
std::string RatesText();
// One of the rates the transmitter speaks, as its baud index.
bool BaudIndexValue(const std::string& text, uint8_t& index, std::string& why);
// "none", "odd", "even" or "mark", or its letter, in any case, as the
// parity index.
bool ParityIndexValue(const std::string& text, uint8_t& index, std::string& why);
// "2, 3 or 4".
std::string WiresChoices();
// A number of wires, 2 to 4, as the wiring register's value (0 two-wire).
bool WiresValue(const std::string& text, uint16_t& wiring, std::string& why);
// A sensor type by its display name or its short name, as its catalogue
// position.
bool SensorValue(const std::string& text, const SensorCatalogue& catalogue, int& position,
                 std::string& why);
// The catalogue's names as a refusal lists them: "\"Pt 100 (3850)\", ...;
// or pt100, ...".
std::string SensorChoices(const SensorCatalogue& catalogue);
