// zv3 read and zv3 write: registers as they are, for what the other
// commands do not cover. Both connect as every command does, so that
// nothing is written into a device that is not a ZV3.
#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/register_report.h"
#include "cli/request_text.h"

// Needs kind and first set, as both are dereferenced untested. The buffer is sized to count before
// the request fills it, and the report is made once the whole read has succeeded.
int RunRead(const ReadOptions& options) {
  Transmitter transmitter;
  const Connection connection = Connect(transmitter, options.link);
  if (connection.outcome != ConnectOutcome::kConnected) {
    return FailToConnect(connection, options.link, options.json);
  }
  RegisterRead read = {*options.kind, *options.first, std::vector<uint16_t>(options.count)};
  const bool input = read.kind == zv3::RegisterKind::kInput;
  const bool ok =
      input ? transmitter.ReadInputRegisters(read.first, options.count, read.words.data())
            : transmitter.ReadHoldingRegisters(read.first, options.count, read.words.data());
  if (!ok) {
    const std::string what = std::string("the read of ") + (input ? "input " : "holding ") +
                             RegistersText(read.first, options.count);
    return Fail(RequestError(what, transmitter.LastFailure()), kExitFailure, options.json);
  }
  PrintOut(options.json ? RegisterJson(read) : RegisterText(read));
  return kExitOk;
}

// Needs first set. Connects, unlocks if asked, then writes all values with one call; a failure at
// any step ends the command before the next, with a message of its own.
int RunWrite(const WriteOptions& options) {
  Transmitter transmitter;
  const Connection connection = Connect(transmitter, options.link);
  if (connection.outcome != ConnectOutcome::kConnected) {
    return FailToConnect(connection, options.link, false);
  }
  const std::string what = RegistersText(*options.first, options.values.size());
  // Comes before the write, so a refused unlock can truthfully say that nothing was written.
  if (options.unlock && !transmitter.Unlock()) {
    PrintError(RequestError("the unlock", transmitter.LastFailure()) + "; nothing was written");
    return kExitFailure;
  }
  // The count is cut to 16 bits, so the values must number no more than 65535.
  if (!transmitter.WriteRegisters(*options.first, uint16_t(options.values.size()),
                                  options.values.data())) {
    PrintError(RequestError("the write of " + what, transmitter.LastFailure()));
    return kExitFailure;
  }
  std::string values;
  // Lists the values that were sent, not values read back: 5 and 7 give "5 7".
  for (uint16_t value : options.values)
    values += (values.empty() ? "" : " ") + std::to_string(value);
  PrintOut("Wrote " + what + ": " + values + ".\n");
  return kExitOk;
}
