// The texts in which the window tool shows a transmitter's values, for
// zv3's reports: integers, two-decimal measured values and firmware
// versions in the tool's number texts; the tool's names of parities and
// wirings and its fault texts for a measured value that is not there
// (texts/ui_texts.h). UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "transmitter/transmitter_steps.h"

// Shown for a sensor code and table that match no catalogue entry.
extern const char kCustomTableText[];
// Shown for a value whose read failed.
extern const char kNotReadText[];

// Decimals of a measured value, as the window tool shows it.
constexpr int kMeasuredDecimals = 2;

std::string IntText(int32_t value);
std::string VersionText(uint16_t version);
// The serial number as the window tool shows it: as a signed integer.
std::string SerialNumberText(uint32_t serialNumber);

// The window tool's names by register value; null for a value outside its
// lists.
const char* ParityText(uint16_t parityIndex);  // "None", "Odd", "Even", "Mark"
const char* WiringText(uint16_t wiring);       // "Dvoudrát", "Třídrát", "Čtyřdrát"
std::optional<uint32_t> BaudRateOf(uint16_t baudIndex);
// The same, or "invalid (N)" for a value outside the lists.
std::string WiringName(uint16_t wiring);
std::string BaudName(uint16_t baudIndex);
std::string ParityName(uint16_t parityIndex);
std::string InvalidText(uint32_t registerValue);

// A single whose bits are all set carries no value.
bool IsNoValue(float value);

// Why a measured value carries no number, in machine-readable output: it
// was not read, its bits are all set (a sensor fault), or it is a NaN or an
// infinity.
enum class ValueFlag { kNone, kMissed, kOffline, kFault, kNan };
ValueFlag FlagOf(float value);
// "", "missed", "offline", "fault", "nan".
const char* FlagName(ValueFlag flag);
// A number for machine-readable output: the window tool's two decimals,
// or as many digits as a value too large for them needs; empty for a value
// with a flag.
std::string MachineNumber(float value);
// The two-decimal text, or `faultText` (ui::kResistanceFault,
// ui::kTemperatureFault) for a value that is not there.
std::string MeasuredText(float value, const char* faultText);

// A text from outside, printable: bytes outside printable ASCII, and the
// backslash, as \xNN, so that no control character reaches a terminal.
std::string PrintableText(std::string_view text);
// An identity text as received, printable.
std::string IdentityText(const char* identity);
// Of a text from outside (a log's line) that a message quotes, this many
// bytes at most are quoted.
constexpr size_t kQuotedBytes = 80;
// The text printable in double quotes, cut to kQuotedBytes with "..."
// after the quotes: "2024-05-01T14:0\x1B]0;" or "AAAA...AAAA"...
std::string QuotedText(std::string_view text);

// "19200 bit/s, Even parity, address 1".
std::string CommText(uint8_t baudIndex, uint8_t parityIndex, uint8_t address);
// The options that reach it: "--baud 19200 --parity even --address 1".
std::string CommOptionsText(uint8_t baudIndex, uint8_t parityIndex, uint8_t address);

// "1 reading", "3 readings".
std::string CountText(size_t count, const char* one, const char* more);
