// What each of the transmitter's registers holds, by name, for tools that
// show registers as they are (raw reads, the requests of a dry run).
#pragma once

#include <cstdint>

namespace zv3 {

enum class RegisterKind { kInput, kHolding };

struct RegisterName {
  RegisterKind kind;
  uint16_t first;
  uint16_t count;
  const char* name;
};

// The named block that holds `reg`; null for a register the transmitter
// does not have.
const RegisterName* NameOfRegister(RegisterKind kind, uint16_t reg);

}  // namespace zv3
