#include "sim/control_commands.h"

#include <sstream>

#include "cmdline/number_value.h"
#include "cmdline/option_rules.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"

namespace sim {

namespace {

constexpr uint32_t kQuietNanBits = 0x7FC00000u;
constexpr uint32_t kDefaultCount = 1;  // of late replies and lost requests
constexpr uint8_t kMaxExceptionCode = 0xFF;
constexpr uint32_t kMaxDelayMs = 600000;  // ten minutes, of every delay and of an unplug
constexpr uint16_t kMaxCoefficient = kSensorTableSize - 1;
// "  delay MS              every reply ...": descriptions begin here.
constexpr size_t kHelpColumn = 24;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;)
    words.push_back(word);
  return words;
}

// A whole number, decimal or 0x hexadecimal, no larger than `max`.
bool Number(const std::string& text, uint32_t max, uint32_t& value) {
  uint64_t parsed;
  if (!ParseNumber(text, 0, max, parsed)) return false;
  value = uint32_t(parsed);
  return true;
}

bool OnOff(const CommandWords& command, bool& on) {
  if (command.Arguments() != 1) return false;
  on = command.Argument(0) == "on";
  return on || command.Argument(0) == "off";
}

std::string TakesOnOrOff(const CommandWords& command) {
  return command.words[0] + " takes on or off";
}

// "silence on|off", "crc on|off".
template <bool Faults::*Flag>
std::string SwitchFault(const CommandWords& command, ControlTarget& target) {
  bool on;
  if (!OnOff(command, on)) return TakesOnOrOff(command);
  target.faults.*Flag = on;
  return "";
}

// "delay MS", "cut N": a number up to `Max`, 0 for off.
template <auto Field, uint32_t Max>
std::string AmountFault(const CommandWords& command, ControlTarget& target) {
  uint32_t number;
  if (command.Arguments() != 1 || !Number(command.Argument(0), Max, number)) {
    return command.words[0] + " takes a number up to " + std::to_string(Max);
  }
  target.faults.*Field = number;
  return "";
}

// "late [COUNT]|off": the next COUNT, one when left out.
template <uint32_t Faults::*Field>
std::string CountFault(const CommandWords& command, ControlTarget& target) {
  uint32_t number = kDefaultCount;
  if (command.Arguments() == 1 && command.Argument(0) == "off") {
    number = 0;
  } else if (command.Arguments() > 1 ||
             (command.Arguments() == 1 && !Number(command.Argument(0), UINT32_MAX, number))) {
    return command.words[0] + " takes a count or off";
  }
  target.faults.*Field = number;
  return "";
}

std::string Exception(const CommandWords& command, ControlTarget& target) {
  Faults& faults = target.faults;
  if (command.Arguments() == 1 && command.Argument(0) == "off") {
    faults.exceptionCode = 0;
    return "";
  }
  uint32_t code = 0, reg = 0;
  const bool writesOnly = command.Arguments() == 3 && command.Argument(2) == "writes";
  if ((command.Arguments() != 2 && !writesOnly) ||
      !Number(command.Argument(0), kMaxExceptionCode, code) || code == 0 ||
      !Number(command.Argument(1), UINT16_MAX, reg)) {
    return "exception takes CODE (1-" + std::to_string(kMaxExceptionCode) +
           ") and REG, and writes for writes only; or off";
  }
  faults.exceptionCode = uint8_t(code);
  faults.exceptionRegister = uint16_t(reg);
  faults.exceptionWritesOnly = writesOnly;
  return "";
}

std::string Identity(const CommandWords& command, ControlTarget& target) {
  if (command.Arguments() == 0) {
    target.model.RestoreIdentity();
    return "";
  }
  // The rest of the line, spaces and all.
  const std::string text = command.line.substr(command.line.find(command.Argument(0)));
  if (!target.model.SetIdentity(text)) {
    return "identity takes up to " + std::to_string(kMaxIdentityLength) + " characters";
  }
  return "";
}

std::string Nan(const CommandWords& command, ControlTarget& target) {
  uint32_t number;
  if (command.Arguments() != 1 || !Number(command.Argument(0), kMaxCoefficient, number)) {
    return "nan takes a coefficient number " + RangeText(0, kMaxCoefficient);
  }
  const uint16_t reg = uint16_t(zv3::kSensorTableRegister + 2 * number);
  target.model.SetRaw(reg, uint16_t(kQuietNanBits & 0xFFFF), target.nowMs);
  target.model.SetRaw(uint16_t(reg + 1), uint16_t(kQuietNanBits >> 16), target.nowMs);
  return "";
}

std::string Set(const CommandWords& command, ControlTarget& target) {
  uint32_t reg = 0, value = 0;
  if (command.Arguments() != 2 || !Number(command.Argument(0), UINT16_MAX, reg) ||
      !Number(command.Argument(1), UINT16_MAX, value)) {
    return "set takes REG and VALUE (0-" + std::to_string(UINT16_MAX) + ")";
  }
  if (!target.model.SetRaw(uint16_t(reg), uint16_t(value), target.nowMs)) {
    return "register " + std::to_string(reg) + " is no configuration register";
  }
  return "";
}

std::string Broken(const CommandWords& command, ControlTarget& target) {
  bool on;
  if (!OnOff(command, on)) return TakesOnOrOff(command);
  target.model.SetBroken(on);
  return "";
}

std::string Temperature(const CommandWords& command, ControlTarget& target) {
  double value;
  if (command.Arguments() != 1 || !ParseReal(command.Argument(0), value)) {
    return "temperature takes degrees C";
  }
  target.model.SetTemperature(float(value), target.nowMs);
  return "";
}

// "unplug MS" and "hangup [MS]", whose time may be left out.
template <bool KeepLink>
std::string Unplug(const CommandWords& command, ControlTarget& target) {
  uint32_t ms = 0;
  const bool timeOk = (KeepLink && command.Arguments() == 0) ||
                      (command.Arguments() == 1 && Number(command.Argument(0), kMaxDelayMs, ms));
  if (!timeOk || target.line == nullptr || !target.line->Unplug(ms, KeepLink)) {
    return command.words[0] + (KeepLink ? " takes an optional" : " takes a") +
           " time in ms up to " + std::to_string(kMaxDelayMs) +
           ", on a pseudo-terminal that is plugged in";
  }
  return "";
}

std::string Clear(const CommandWords& command, ControlTarget& target) {
  if (command.Arguments() != 0) return "clear takes nothing";
  target.faults = Faults();
  target.model.SetBroken(false);
  target.model.RestoreIdentity();
  return "";
}

std::vector<ControlCommand> MakeCommands() {
  std::vector<ControlCommand> commands = {
      {"silence", "silence on|off", "no replies; requests are not carried out",
       SwitchFault<&Faults::silent>, Shorthand{nullptr, 0, nullptr}},
      {"delay", "delay MS", "every reply MS ms late (0: off)",
       AmountFault<&Faults::delayMs, kMaxDelayMs>, Shorthand{"MS", 0, nullptr}},
      {"late", "late [COUNT]|off",
       "the next COUNT replies (default " + std::to_string(kDefaultCount) + ") come " +
           std::to_string(kLateReplyMs) +
           " ms late,\n"
           "after the master's time-out",
       CountFault<&Faults::lateReplies>, Shorthand{"COUNT", 0, nullptr}, "late",
       &ReplyFaultMarks::late},
      {"drop", "drop [COUNT]|off",
       "the next COUNT requests (default " + std::to_string(kDefaultCount) +
           ") are lost on the\n"
           "line: not carried out and not answered",
       CountFault<&Faults::dropRequests>},
      {"cut", "cut N", "replies end after N bytes (0: off)",
       AmountFault<&Faults::cutAfter, kMaxFrameSize>, Shorthand{"N", 0, nullptr}, "cut",
       &ReplyFaultMarks::cut},
      {"crc", "crc on|off", "replies with a wrong CRC", SwitchFault<&Faults::badCrc>,
       Shorthand{nullptr, 0, "bad-crc"}, "bad-crc", &ReplyFaultMarks::badCrc},
      {"extra", "extra N", "N extra bytes after each reply's CRC (0: off)",
       AmountFault<&Faults::extraBytes, kMaxFrameSize>, Shorthand{"N", 0, nullptr}, "extra",
       &ReplyFaultMarks::extra},
      {"dribble",
       "dribble MS",
       "each reply byte MS ms after the one before, as on a\n"
       "line that stalls (0: off)",
       AmountFault<&Faults::dribbleMs, kMaxDelayMs>,
       {},
       "dribble",
       &ReplyFaultMarks::dribble},
      {"exception", "exception CODE REG [writes]",
       "requests touching register REG get exception CODE\n"
       "(with writes: only writes, as for a value refused)",
       Exception, Shorthand{"CODE,REG", ',', nullptr}, nullptr, nullptr, "  exception off\n"},
      {"identity", "identity [TEXT]", "another identity text (none: the start-up one)", Identity},
      {"nan", "nan J",
       "a NaN in coefficient aj of the table (J " + RangeText(0, kMaxCoefficient) + ")", Nan,
       Shorthand{"J", 0, nullptr}},
      {"set", "set REG VALUE",
       "holding register REG to VALUE, bypassing validation\n"
       "(address " +
           std::to_string(kMinSlaveAddress - 1) + " or " + std::to_string(kMaxSlaveAddress + 1) +
           ", baud index " + std::to_string(kBaudIndexCount) + ", wiring " +
           std::to_string(zv3::kWiringCount) + ", filter " +
           std::to_string(zv3::kMaxFilterSeconds + 1) +
           ",\n"
           "an unknown sensor code, ...)",
       Set, Shorthand{"REG=VALUE", '=', nullptr}},
      {"broken", "broken on|off", "broken sensor: temperature and resistance all ones", Broken,
       Shorthand{nullptr, 0, nullptr}},
      {"temperature", "temperature C", "the simulated temperature in degrees C", Temperature},
      {"unplug", "unplug MS",
       "the line goes away (a USB adapter pulled out) and comes\n"
       "back MS ms later as another terminal behind the link",
       Unplug<false>},
      {"hangup", "hangup [MS]",
       "the terminal hangs up under its user, as a pulled\n"
       "adapter's does; the link stays, and MS ms later\n"
       "(default 0) another terminal answers behind it",
       Unplug<true>},
      {"clear", "clear",
       "every fault above off (line faults, exception,\n"
       "identity, broken sensor); register contents stay",
       Clear},
  };
  return commands;
}

std::string CommandHelp(const ControlCommand& command) {
  const std::string head = "  " + command.synopsis;
  const std::string lines = head.size() < kHelpColumn
                                ? cmdline::OptionHelp(command.synopsis, command.help, kHelpColumn)
                                : head + "\n" + cmdline::OptionHelp("", command.help, kHelpColumn);
  return lines + command.details;
}

}  // namespace

const std::vector<ControlCommand>& ControlCommands() {
  static const std::vector<ControlCommand> commands = MakeCommands();
  return commands;
}

const ControlCommand* FindControlCommand(const std::string& name) {
  for (const ControlCommand& command : ControlCommands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string ControlCommandHelp() {
  std::string help;
  for (const ControlCommand& command : ControlCommands())
    help += CommandHelp(command);
  return help;
}

std::string RunControlCommand(const std::string& line, ControlTarget& target) {
  const CommandWords command = {line, Words(line)};
  if (command.words.empty()) return "error empty command";
  const ControlCommand* found = FindControlCommand(command.words[0]);
  if (found == nullptr) return "error unknown command " + command.words[0];
  const std::string why = found->run(command, target);
  return why.empty() ? "ok" : "error " + why;
}

std::string RunControlCommand(const std::string& line, DeviceModel& model, Faults& faults,
                              int64_t nowMs) {
  ControlTarget target = {model, faults, nowMs};
  return RunControlCommand(line, target);
}

}  // namespace sim
