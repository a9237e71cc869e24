// The control language of the simulator: one command a line, answered with
// "ok" or "error <why>". One table of commands (control_commands.cpp)
// serves the control socket, the standard input, the start options
// (--fault and the shorthands named like their commands), their help, and
// the request log's names of the reply faults: a new fault is one row
// there and its behaviour.
//
// A command of a unit goes to every unit, or with the prefix "unit
// ADDRESS" to the unit that answers at ADDRESS alone. A command of the
// line (unplug, echo, latency) takes no prefix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/bus.h"
#include "sim/device_model.h"
#include "sim/faults.h"
#include "sim/gateway.h"
#include "sim/unit.h"

namespace sim {

// The line as a command may pull it out.
class LineControl {
 public:
  virtual ~LineControl() = default;
  // The line goes away for `ms` and comes back as another terminal behind
  // the link; with `keepLink` the link stays meanwhile, pointing nowhere.
  // False when it cannot: not a pseudo-terminal of its own, or not
  // plugged in.
  virtual bool Unplug(uint32_t ms, bool keepLink) = 0;
  // Every request's bytes go back to the master as they arrive, as an
  // adapter that keeps its receiver on while sending gives them.
  virtual void Echo(bool on) = 0;
  // Every reply reaches the master `ms` after it has crossed the line, as
  // a USB adapter's latency timer holds it; 0: at once.
  virtual void Latency(uint32_t ms) = 0;
  // The faults of the Modbus TCP gateway in front of the units; null when
  // there is none.
  virtual GatewayFaults* Gateway() { return nullptr; }
};

// What a command acts on: one unit, or the line.
struct ControlTarget {
  Unit* unit = nullptr;  // null for a command of the line
  size_t index = 0;      // of the unit among those the command reaches
  int64_t nowMs = 0;
  LineControl* line = nullptr;  // null: no line to pull
  bool aimed = false;           // at one unit by its address

  DeviceModel& Model() const { return unit->Model(); }
  Faults& UnitFaults() const { return unit->faults; }
};

// A command line as its words; words[0] names the command.
struct CommandWords {
  std::string line;
  std::vector<std::string> words;
  std::vector<size_t> starts;  // of each word in `line`
  size_t Arguments() const { return words.size() - 1; }
  const std::string& Argument(size_t i) const { return words[i + 1]; }
  // The line from argument i on, spaces and all.
  std::string From(size_t i) const { return line.substr(starts[i + 1]); }
};

CommandWords SplitCommand(const std::string& line);

// A command line with its prefix taken off.
struct AimedCommand {
  bool aimed = false;  // "unit ADDRESS ..."
  uint8_t address = 0;
  CommandWords command;
};

// False with `why` for a prefix that names no address or no command.
bool ParseAimedCommand(const std::string& line, AimedCommand& aimed, std::string& why);

// A start option that gives one command: "--silence" for "silence on",
// "--delay MS" for "delay MS", "--exception CODE,REG" for "exception CODE
// REG".
struct Shorthand {
  const char* valueName;  // null: a switch, which turns the command on
  char separator;         // in the value, for a space between words; 0: none
  const char* alias;      // another name of the option; null: none
};

enum class Scope {
  kUnit,  // each unit has its own
  kLine,  // one for the line
};

struct ControlCommand {
  std::string name;
  std::string synopsis;  // "delay MS"
  std::string help;      // what it does, in lines
  // Carries out the command; "" when done, else why not.
  std::string (*run)(const CommandWords& command, ControlTarget& target);
  // Taken at start as an option named like the command too; absent: only
  // through --fault.
  std::optional<Shorthand> shorthand = {};
  // Its name in the log's "faults" of a reply it marked, and the mark.
  const char* logName = nullptr;
  bool ReplyFaultMarks::*mark = nullptr;
  // Lines of --help after its description, as they stand.
  std::string details = {};
  Scope scope = Scope::kUnit;
};

// The table, in the order of --help.
const std::vector<ControlCommand>& ControlCommands();
const ControlCommand* FindControlCommand(const std::string& name);

// The commands and the prefix, as --help lists them.
std::string ControlCommandHelp();

// Carries out one command line on the units of `bus` or on `line` (null:
// no line to act on) at `nowMs`, and returns the answer line (without its
// newline).
std::string RunControlCommand(const std::string& text, Bus& bus, int64_t nowMs,
                              LineControl* line = nullptr);
// The same on one unit that is not on a bus.
std::string RunControlCommand(const std::string& text, Unit& unit, int64_t nowMs);

}  // namespace sim
