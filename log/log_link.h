// What a log needs of the command's connection to its line beyond the
// transmitter's own requests, made of the command's link options: the
// identity of the unit addressed, judged; the port opened again with the
// link's settings after its device went away; the words for a device that
// is not a ZV3; and the info of a unit, as `zv3 info` reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/request_failure.h"
#include "log/log_output.h"

struct UnitIdentity {
  enum Outcome { kZv3, kNoAnswer, kOther };
  Outcome outcome = kNoAnswer;
  std::string identity;    // as received, printable; empty without an answer
  RequestFailure failure;  // why it was not read (kNoAnswer)
};

class LogLink {
 public:
  virtual ~LogLink() = default;
  // Of the unit at the transmitter's address.
  virtual UnitIdentity Identify() = 0;
  // Opens the port again and gives it the link's settings: false when it
  // does not open, or, with `refusal` (one sentence), when it refuses them
  // (it is closed again then).
  virtual bool Reopen(std::string& refusal) = 0;
  // Why the one unit of a log, which reports `identity`, is not logged.
  virtual std::string NotZv3Text(const std::string& identity) const = 0;
  // Read back from the unit at `address`, which reports `identity`; none
  // when a value could not be read.
  virtual std::optional<UnitInfo> ReadInfo(uint8_t address, const std::string& identity) = 0;
};
