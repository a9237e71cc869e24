/*
 * Formats registers that were already read, as a text table or as JSON. Both walk the words by
 * index and share the helpers that name a register and join two words into a 32-bit single. Pairs
 * are counted from the first register read, not from even register numbers, so a read from 33
 * joins 33 with 34. The last word of an odd count stays single.
 */
#include "cli/register_report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "readings/json_writer.h"
#include "texts/hex_text.h"
#include "transmitter/sensor_table.h"

namespace {

constexpr int kFewestDigits = 6, kMostDigits = 9;  // a single round-trips in 9

std::string Padded(const std::string& text, size_t width, bool right) {
  // Text wider than the column is kept whole; the test keeps the unsigned subtraction from
  // wrapping.
  const std::string fill(text.size() < width ? width - text.size() : 0, ' ');
  return right ? fill + text : text + fill;
}

// Whether register `index` of the read starts a pair, and the pair's bits.
bool PairAt(const RegisterRead& read, size_t index, uint32_t& bits) {
  if (index % 2 != 0 || index + 1 >= read.words.size()) return false;
  bits = uint32_t(read.words[index + 1]) << 16 | read.words[index];
  return true;
}

const char* Holds(const RegisterRead& read, size_t index) {
  const zv3::RegisterName* name = zv3::NameOfRegister(read.kind, uint16_t(read.first + index));
  return name ? name->name : "";
}

}  // namespace

std::string SingleText(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[32];
  // Adds digits until the text parses back to the same single. %g drops trailing zeros, so 0.1
  // already ends at 6 digits as "0.1".
  for (int digits = kFewestDigits; digits <= kMostDigits; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, double(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

std::string RegisterText(const RegisterRead& read) {
  std::string text = "Register  Decimal  Hex     Single          Holds\n";
  for (size_t i = 0; i < read.words.size(); ++i) {
    uint32_t bits = 0;
    const std::string single = PairAt(read, i, bits) ? SingleText(SingleFromBits(bits)) : "";
    text += Padded(std::to_string(read.first + i), 8, true) + "  " +
            Padded(std::to_string(read.words[i]), 7, true) + "  " + HexNumber(read.words[i], 4) +
            "  " + Padded(single, 14, false) + "  " + Holds(read, i);
    // Empty last columns leave padding behind; the hexadecimal column stops the trimming within
    // this row at the latest.
    while (text.back() == ' ')
      text.pop_back();
    text += "\n";
  }
  return text;
}

std::string RegisterJson(const RegisterRead& read) {
  std::vector<JsonObject> registers;
  for (size_t i = 0; i < read.words.size(); ++i) {
    JsonObject entry;
    entry.Int("register", int64_t(read.first + i))
        .Int("value", read.words[i])
        .String("hex", HexNumber(read.words[i], 4))
        .String("holds", Holds(read, i));
    uint32_t bits = 0;
    if (PairAt(read, i, bits)) {
      const float single = SingleFromBits(bits);
      // JSON has no NaN or infinity, so these become null, while single_bits still gives the exact
      // pattern.
      if (std::isfinite(single)) {
        entry.Number("single", SingleText(single));
      } else {
        entry.Null("single");
      }
      entry.String("single_bits", HexNumber(bits, 8));
    }
    registers.push_back(entry);
  }
  JsonObject json;
  json.String("kind", read.kind == zv3::RegisterKind::kInput ? "input" : "holding")
      .Int("first", read.first)
      .Int("count", int64_t(read.words.size()))
      .Objects("registers", registers);
  return json.Text();
}
