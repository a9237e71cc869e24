/*
 * Turns a Modbus request frame into its hexadecimal bytes followed by a phrase for what it asks.
 * RequestLine hands the same frame to HexBytes and to Meaning, which chooses the wording by the
 * function code and lets Registers name the blocks in the range. A frame must hold at least six
 * bytes, since Meaning reads both words after the function code before it looks at the function.
 */
#include "cli/request_text.h"

#include "link/modbus_master.h"
#include "texts/hex_text.h"
#include "transmitter/register_names.h"

namespace {

constexpr uint16_t kWriteHeaderSize = 7;  // slave, function, first, count, byte count

// High byte first, as Modbus sends register words: 0x01 0x00 gives 256.
uint16_t WordAt(const uint8_t* frame, uint16_t at) {
  return uint16_t(frame[at] << 8 | frame[at + 1]);
}

// "registers 512-514 (address, baud index, parity index)": every named
// block the request covers, not only the first.
std::string Registers(zv3::RegisterKind kind, uint16_t first, uint16_t count) {
  std::string names;
  // Counts in 32 bits: a 16-bit counter would wrap to 0 after register 65535 and never reach the
  // end of a range that includes it.
  for (uint32_t reg = first; reg < uint32_t(first) + count;) {
    const zv3::RegisterName* name = zv3::NameOfRegister(kind, uint16_t(reg));
    if (name == nullptr) {
      ++reg;
      continue;
    }
    names += (names.empty() ? "" : ", ") + std::string(name->name);
    // Continues from the block's own start, so a block entered halfway is still named once and
    // left at its true end.
    reg = uint32_t(name->first) + name->count;
  }
  return RegistersText(first, count) + (names.empty() ? "" : " (" + names + ")");
}

std::string Meaning(const uint8_t* frame, uint16_t size) {
  const uint8_t function = frame[1];
  const uint16_t first = WordAt(frame, 2);
  const uint16_t count = WordAt(frame, 4);
  switch (function) {
    case modbus::kReadInputRegisters:
      return "read input " + Registers(zv3::RegisterKind::kInput, first, count);
    case modbus::kReadHoldingRegisters:
      return "read holding " + Registers(zv3::RegisterKind::kHolding, first, count);
    case modbus::kWriteSingleRegister:
      // In this function the second word is the value to write, not a count, hence the fixed 1.
      return "write " + Registers(zv3::RegisterKind::kHolding, first, 1) + " = " +
             std::to_string(count);
    case modbus::kWriteMultipleRegisters: {
      std::string values;
      // Stops before the CRC: two registers make a frame of 13 bytes, and `at` takes 7 and 9.
      for (uint16_t at = kWriteHeaderSize; at + 1 < size - modbus::kCrcSize; at += 2)
        values += (values.empty() ? "" : " ") + std::to_string(WordAt(frame, at));
      return "write " + Registers(zv3::RegisterKind::kHolding, first, count) + " = " + values;
    }
    default: return "function " + std::to_string(function);
  }
}

}  // namespace

std::string RegistersText(uint16_t first, size_t count) {
  if (count == 1) return "register " + std::to_string(first);
  return "registers " + std::to_string(first) + "-" + std::to_string(first + count - 1);
}

std::string RequestLine(const uint8_t* frame, uint16_t size) {
  return HexBytes(frame, size) + "  " + Meaning(frame, size);
}
