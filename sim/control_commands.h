// The control language of the simulator: one command a line, answered with
// "ok" or "error <why>". One table of commands (control_commands.cpp)
// serves the control socket, the standard input, the start options
// (--fault and the shorthands named like their commands), their help, and
// the request log's names of the reply faults: a new fault is one row
// there and its behaviour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/device_model.h"
#include "sim/faults.h"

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
};

// What the commands act on.
struct ControlTarget {
  DeviceModel& model;
  Faults& faults;
  int64_t nowMs;
  LineControl* line = nullptr;  // null: no line to pull
};

// A command line as its words; words[0] names the command.
struct CommandWords {
  std::string line;
  std::vector<std::string> words;
  size_t Arguments() const { return words.size() - 1; }
  const std::string& Argument(size_t i) const { return words[i + 1]; }
};

// A start option that gives one command: "--silence" for "silence on",
// "--delay MS" for "delay MS", "--exception CODE,REG" for "exception CODE
// REG".
struct Shorthand {
  const char* valueName;  // null: a switch, which turns the command on
  char separator;         // in the value, for a space between words; 0: none
  const char* alias;      // another name of the option; null: none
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
};

// The table, in the order of --help.
const std::vector<ControlCommand>& ControlCommands();
const ControlCommand* FindControlCommand(const std::string& name);

// The commands, as --help lists them.
std::string ControlCommandHelp();

// Carries out one command line and returns the answer line (without its
// newline).
std::string RunControlCommand(const std::string& line, ControlTarget& target);
// The same on a transmitter without a line to pull, at `nowMs`.
std::string RunControlCommand(const std::string& line, DeviceModel& model, Faults& faults,
                              int64_t nowMs);

}  // namespace sim
