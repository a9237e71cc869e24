// Connects as every command does, so that nothing is asked of a device that
// is not a ZV3.
#include "cli/read_command.h"

#include "cli/connection.h"
#include "cli/exit_codes.h"
#include "cli/help_text.h"
#include "cli/register_report.h"
#include "cli/request_text.h"
#include "cmdline/number_value.h"
#include "link/modbus_master.h"
#include "platform/console.h"

cmdline::Rules<ReadOptions> ReadRules(const SensorCatalogue&) {
  cmdline::Rules<ReadOptions> rules = LinkRulesOf<ReadOptions>();
  // Told in the usage line and the description.
  for (const auto& [name, kind] : {std::pair{"input", zv3::RegisterKind::kInput},
                                   std::pair{"holding", zv3::RegisterKind::kHolding}}) {
    // Both switches write the one field kind, each its own value, which stays empty when neither
    // is given.
    rules.push_back(cmdline::Exclusive(name, &ReadOptions::kind, kind, std::nullopt,
                                       "one kind only: --input or --holding", ""));
    // CheckRead asks for one.
    rules.back().usage.kind = cmdline::UsageGroup::kRequiredChoice;
  }
  rules.push_back(cmdline::Switch("json", &ReadOptions::json, JsonHelp()));
  return rules;
}

// Takes REG at position 0 and COUNT at position 1, and refuses anything further. Without a COUNT,
// options.count keeps its default of 1.
bool ReadPositional(size_t position, const std::string& value, ReadOptions& options,
                    std::string& why) {
  uint64_t number;
  if (position == 0) {
    // Register 0 is valid, and the upper bound makes the cast to 16 bits lossless.
    if (!NumberValue(value, 0, UINT16_MAX, number, why)) return false;
    options.first = uint16_t(number);
    return true;
  }
  if (position == 1) {
    // A count of 0 is refused here, so first + count - 1 in CheckRead is never below first.
    if (!NumberValue(value, 1, modbus::kMaxReadCount, number, why)) return false;
    options.count = uint16_t(number);
    return true;
  }
  why = "zv3 read takes a register and a count, no more";
  return false;
}

// Checks what no single argument can show: that a kind and a register were given, and that the
// whole range exists. RunRead dereferences both optionals without a test, so this must have
// succeeded before it runs.
bool CheckRead(const ReadOptions& options, std::string& error) {
  if (!options.kind) {
    error = "give --input or --holding: which kind of register to read";
  } else if (!options.first) {
    error = "give the register to read, and how many from it (1 when left out)";
  } else if (uint32_t(*options.first) + options.count - 1 > UINT16_MAX) {
    // The last register is first + count - 1, summed in 32 bits so that it cannot wrap: 65535 with
    // count 1 ends at 65535 and passes, with count 2 it ends at 65536 and is refused.
    error = "the registers read end past " + std::to_string(UINT16_MAX);
  } else {
    return true;
  }
  return false;
}

// The usage line and the option list both come from ReadRules, and the limit and function numbers
// from the constants, so the help follows a change to any of them.
std::string ReadHelp(const SensorCatalogue& catalogue) {
  return CommandUsage("read", ReadRules(catalogue), "REG [COUNT]") +
         "Connects as the window tool does and reads COUNT registers (default 1, at\n"
         "most " +
         std::to_string(modbus::kMaxReadCount) + ") from REG, input registers (function " +
         std::to_string(modbus::kReadInputRegisters) + ") or holding registers\n(function " +
         std::to_string(modbus::kReadHoldingRegisters) +
         "), decimal or hexadecimal after 0x. Prints one register a line:\n"
         "its number, its value in decimal and hexadecimal, what it holds, and at the\n"
         "first of each pair the single the pair forms (low word first, as the\n"
         "transmitter sends 32-bit values).\n"
         "\n" +
         OptionsHelp(ReadRules(catalogue)) + "\n" + ExitHelp();
}

int RunRead(const ReadOptions& options, const SensorCatalogue&) {
  Transmitter transmitter;
  const Connection connection = Connect(transmitter, options.link);
  if (connection.outcome != ConnectOutcome::kConnected) {
    return FailToConnect(connection, options.link, options.json);
  }
  // The words are sized before the read because it writes through data(), and the reports later
  // take their row count from this size.
  RegisterRead read = {*options.kind, *options.first, std::vector<uint16_t>(options.count)};
  const bool input = read.kind == zv3::RegisterKind::kInput;
  const bool ok =
      input ? transmitter.ReadInputRegisters(read.first, options.count, read.words.data())
            : transmitter.ReadHoldingRegisters(read.first, options.count, read.words.data());
  // Nothing of a failed read is printed, since the words may still be the zeros they were created
  // with.
  if (!ok) {
    const std::string what = std::string("the read of ") + (input ? "input " : "holding ") +
                             RegistersText(read.first, options.count);
    return Fail(RequestError(what, transmitter.LastFailure(), options.link.line.kind), kExitFailure,
                options.json);
  }
  PrintOut(options.json ? RegisterJson(read) : RegisterText(read));
  return kExitOk;
}
