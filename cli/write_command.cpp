// Connects as every command does, so that nothing is written into a device
// that is not a ZV3.
#include "cli/write_command.h"

#include "cli/connection.h"
#include "cli/exit_codes.h"
#include "cli/help_text.h"
#include "cli/request_text.h"
#include "cli/scan_plan.h"
#include "cmdline/number_value.h"
#include "link/modbus_master.h"
#include "platform/console.h"
#include "platform/stop_request.h"
#include "transmitter/register_map.h"
#include "transmitter/step_requests.h"

namespace {

// "768-771": a block of the register map.
std::string BlockText(const zv3::RegisterBlock& block) {
  // `count` includes the first register, so the last is first + count - 1: 768 with count 4 ends
  // at 771. A block of one is a bare number.
  return block.count == 1 ? std::to_string(block.first)
                          : RangeText(block.first, block.first + block.count - 1);
}

// What a second stop during the write is told.
std::string Notice(const WriteOptions& options, const std::string& what) {
  // The time told is worked out for the request that this count of values leads to: one value goes
  // by the single-register function, more by the multiple one. The unlock's line time is added
  // only when it is sent.
  const uint16_t count = uint16_t(options.values.size());
  const modbus::RequestShape write = {
      count == 1 ? modbus::kWriteSingleRegister : modbus::kWriteMultipleRegisters, count};
  const uint32_t rate = BaudRateTable[options.link.comm.baudIndex];
  int64_t us = modbus::ExchangeUs(rate, write);
  if (options.unlock) us += LineTimeUs(UnlockRequests(), rate);
  return "zv3: finishing the write of " + what + " before stopping: " + LineTimeText(us, rate) +
         "\n";
}

}  // namespace

cmdline::Rules<WriteOptions> WriteRules(const SensorCatalogue&) {
  // The options shared by the commands that connect come first, then the one that only this
  // command has. WriteHelp builds its option list from these same rules, so an option added here
  // shows up there too.
  cmdline::Rules<WriteOptions> rules = LinkRulesOf<WriteOptions>();
  rules.push_back(
      cmdline::Switch("unlock", &WriteOptions::unlock, "send the unlock sequence first"));
  return rules;
}

// Takes one argument at a time: position 0 is the register, each later one a value for the next
// register. "768 5 6" thus means 5 into 768 and 6 into 769.
bool WritePositional(size_t position, const std::string& value, WriteOptions& options,
                     std::string& why) {
  uint64_t number;
  // The range 0-65535 keeps the casts to uint16_t below from losing anything.
  if (!NumberValue(value, 0, UINT16_MAX, number, why)) return false;
  if (position == 0) {
    options.first = uint16_t(number);
  } else if (options.values.size() < modbus::kMaxWriteCount) {
    options.values.push_back(uint16_t(number));
  } else {
    why = "at most " + std::to_string(modbus::kMaxWriteCount) + " values in one write";
    return false;
  }
  return true;
}

// Must pass before RunWrite, which reads options.first without testing it.
bool CheckWrite(const WriteOptions& options, std::string& error) {
  // Tested first, because the sum below subtracts 1 from the number of values and needs at least
  // one.
  if (!options.first || options.values.empty()) {
    error = "give the register to write and its value (or values, one a register from it)";
    return false;
  }
  // Register 65535 with one value ends at 65535 and passes; with two it would end at 65536 and is
  // refused. The sum is wider than 16 bits, so it cannot wrap back into range.
  if (uint32_t(*options.first) + options.values.size() - 1 > UINT16_MAX) {
    error = "the registers written end past " + std::to_string(UINT16_MAX);
    return false;
  }
  // Refused here rather than by the transmitter, with what would do.
  for (uint32_t reg = *options.first; reg < *options.first + options.values.size(); ++reg) {
    // `reg` is 32 bits wide because the loop's bound can be 65536, which a 16-bit counter would
    // never reach. One guarded register anywhere in the range refuses the whole write.
    if (!options.unlock && zv3::InBlocks(zv3::kGuardedBlocks, reg)) {
      error = "register " + std::to_string(reg) +
              " is guarded: the transmitter takes it only right after the unlock; give "
              "--unlock to send the unlock first";
      return false;
    }
  }
  return true;
}

std::string WriteHelp(const SensorCatalogue& catalogue) {
  return CommandUsage("write", WriteRules(catalogue), "REG VALUE...") +
         "Connects as the window tool does and writes VALUE to holding register REG,\n"
         "with function " +
         std::to_string(modbus::kWriteSingleRegister) +
         ", or several values to REG onwards with function " +
         std::to_string(modbus::kWriteMultipleRegisters) + " (at most\n" +
         std::to_string(modbus::kMaxWriteCount) +
         "). Numbers are decimal, or hexadecimal after 0x. The guarded registers\n"
         "(the resistance range " +
         BlockText({zv3::kResistanceRangeRegister, zv3::kResistanceRangeCount}) +
         ", the sensor code " + std::to_string(zv3::kSensorCodeRegister) + ", the wiring " +
         std::to_string(zv3::kWiringRegister) + " and the\nsensor table " +
         BlockText({zv3::kSensorTableRegister, zv3::kSensorTableCount}) +
         ") take a write only right after the unlock: without\n"
         "--unlock a write to them is refused before anything is sent. Ctrl-C during\n"
         "the unlock and the write waits for both.\n"
         "\n" +
         OptionsHelp(WriteRules(catalogue)) + "\n" + ExitHelp();
}

int RunWrite(const WriteOptions& options, const SensorCatalogue&) {
  CatchStopRequests();
  Transmitter transmitter;
  const Connection connection = Connect(transmitter, options.link);
  if (connection.outcome != ConnectOutcome::kConnected) {
    return FailToConnect(connection, options.link, false);
  }
  const std::string what = RegistersText(*options.first, options.values.size());
  if (StopRequested()) {
    PrintError("stopped by " + StopCause() + " before anything was written");
    return kExitStopped;
  }
  // The unlock and the write are one: a stop waits for both.
  const HeldGroup held(Notice(options, what));
  if (options.unlock && !transmitter.Unlock()) {
    PrintError(RequestError("the unlock", transmitter.LastFailure(), options.link.line.kind) +
               "; nothing was written");
    return kExitFailure;
  }
  if (!transmitter.WriteRegisters(*options.first, uint16_t(options.values.size()),
                                  options.values.data())) {
    PrintError(
        RequestError("the write of " + what, transmitter.LastFailure(), options.link.line.kind));
    return kExitFailure;
  }
  std::string values;
  for (uint16_t value : options.values)
    values += (values.empty() ? "" : " ") + std::to_string(value);
  PrintOut("Wrote " + what + ": " + values + ".\n");
  return kExitOk;
}
