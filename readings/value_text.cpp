/*
 * Turns register values and measured singles into report text. Lookups by register value check
 * their range first and give null or an empty optional outside it; the Name functions and CommText
 * turn that into a readable fallback. Measured values pass through FlagOf, so that MachineNumber
 * formats only finite ones. Text from outside goes through PrintableText, which QuotedText calls
 * after cutting.
 */
#include "readings/value_text.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "readings/json_writer.h"
#include "texts/hex_text.h"
#include "texts/number_text.h"
#include "texts/ui_texts.h"
#include "transmitter/comm_names.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_table.h"

// The header's extern declaration gives these constants external linkage; a const at namespace
// scope would otherwise be local to this file.
const char kCustomTableText[] = "custom table";
const char kNotReadText[] = "not read";

namespace {

// The lookups check an index against these counts but read the ui arrays, so the sizes must agree.
static_assert(std::size(ui::kParityNames) == kParityIndexCount);
static_assert(std::size(ui::kWiringNames) == zv3::kWiringCount);

constexpr char kFirstPrintable = ' ', kLastPrintable = '~';

}  // namespace

std::string IntText(int32_t value) {
  char text[kIntTextSize];
  FormatInt(text, value);
  return text;
}

std::string VersionText(uint16_t version) {
  char text[kVersionTextSize];
  FormatVersion(text, version);
  return text;
}

// Serial numbers from 2147483648 up come out negative: 4294967295 gives "-1".
std::string SerialNumberText(uint32_t serialNumber) { return IntText(int32_t(serialNumber)); }

const char* ParityText(uint16_t parityIndex) {
  return parityIndex < kParityIndexCount ? ui::kParityNames[parityIndex] : nullptr;
}

const char* WiringText(uint16_t wiring) {
  return wiring < zv3::kWiringCount ? ui::kWiringNames[wiring] : nullptr;
}

std::optional<uint32_t> BaudRateOf(uint16_t baudIndex) {
  if (baudIndex >= kBaudIndexCount) return {};
  return BaudRateTable[baudIndex];
}

std::string InvalidText(uint32_t registerValue) {
  return "invalid (" + IntText(int32_t(registerValue)) + ")";
}

std::string WiringName(uint16_t wiring) {
  const char* text = WiringText(wiring);
  return text ? text : InvalidText(wiring);
}

std::string BaudName(uint16_t baudIndex) {
  const std::optional<uint32_t> rate = BaudRateOf(baudIndex);
  return rate ? IntText(int32_t(*rate)) : InvalidText(baudIndex);
}

std::string ParityName(uint16_t parityIndex) {
  const char* text = ParityText(parityIndex);
  return text ? text : InvalidText(parityIndex);
}

bool IsNoValue(float value) { return BitsOfSingle(value) == zv3::kNoValueBits; }

ValueFlag FlagOf(float value) {
  // All bits set is itself a NaN, so this test must precede isfinite, or a fault would be flagged
  // kNan.
  if (IsNoValue(value)) return ValueFlag::kFault;
  if (!std::isfinite(value)) return ValueFlag::kNan;
  return ValueFlag::kNone;
}

const char* FlagName(ValueFlag flag) {
  switch (flag) {
    case ValueFlag::kNone: break;
    case ValueFlag::kMissed: return "missed";
    case ValueFlag::kOffline: return "offline";
    case ValueFlag::kFault: return "fault";
    case ValueFlag::kNan: return "nan";
  }
  return "";
}

std::string MachineNumber(float value) {
  if (FlagOf(value) != ValueFlag::kNone) return "";
  const std::string text = MeasuredText(value, "");
  if (IsJsonNumber(text)) return text;
  // Beyond the window tool's texts ("Mimo rozsah"): every digit a single has.
  char digits[kRealTextSize];
  // Nine significant digits are enough to read back exactly the same single.
  std::snprintf(digits, sizeof digits, "%.9g", double(value));
  return digits;
}

std::string MeasuredText(float value, const char* faultText) {
  if (IsNoValue(value)) return faultText;
  char text[kRealTextSize];
  FormatReal(text, kMeasuredDecimals, value);
  return text;
}

std::string PrintableText(std::string_view text) {
  std::string printable;
  for (char c : text) {
    // Bytes from 0x80 up fail one of the two bounds whether char is signed or not. Escaping the
    // backslash keeps a literal \x1B in the input distinct from an escaped byte.
    if (c >= kFirstPrintable && c <= kLastPrintable && c != '\\') {
      printable += c;
    } else {
      printable += "\\x";
      AppendHexByte(printable, uint8_t(c));
    }
  }
  return printable;
}

std::string IdentityText(const char* identity) { return PrintableText(identity); }

std::string QuotedText(std::string_view text) {
  // The limit counts input bytes before escaping, so no escape is split and 80 bytes may grow to
  // 320 characters.
  const bool cut = text.size() > kQuotedBytes;
  return "\"" + PrintableText(text.substr(0, kQuotedBytes)) + "\"" + (cut ? "..." : "");
}

// Needs a baudIndex below kBaudIndexCount, since the table is indexed directly.
std::string CommOptionsText(uint8_t baudIndex, uint8_t parityIndex, uint8_t address) {
  return "--baud " + std::to_string(BaudRateTable[baudIndex]) + " --parity " +
         ParityKeyword(parityIndex) + " --address " + std::to_string(address);
}

// Zero takes the plural: "0 readings".
std::string CountText(size_t count, const char* one, const char* more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
}

std::string CommText(uint8_t baudIndex, uint8_t parityIndex, uint8_t address) {
  const std::optional<uint32_t> rate = BaudRateOf(baudIndex);
  const char* parity = ParityText(parityIndex);
  // An index outside its list is shown by number, as in "rate index 200".
  return (rate ? IntText(int32_t(*rate)) + " bit/s" : "rate index " + IntText(baudIndex)) + ", " +
         (parity ? std::string(parity) + " parity" : "parity index " + IntText(parityIndex)) +
         ", address " + IntText(address);
}
