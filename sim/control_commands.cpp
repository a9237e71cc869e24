/*
 * Turns one line of text into a change on the simulated units or on the line, and into the answer.
 * Run parses the text with ParseAimedCommand, looks its first word up in the table, gathers the
 * units it reaches and calls the row's function for one after another until one refuses; a command
 * of the line is called once, without a unit. A row's function returns "" or the reason for
 * refusing, which Run puts after "error ". The help is built from the same table, made on first
 * use and constant from then on.
 */
#include "sim/control_commands.h"

#include <algorithm>

#include "cmdline/number_value.h"
#include "cmdline/option_rules.h"
#include "texts/list_text.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"

namespace sim {

namespace {

// Exponent bits all set and the top fraction bit set: a quiet NaN as an IEEE 754 single. Nan
// writes it as two 16-bit registers.
constexpr uint32_t kQuietNanBits = 0x7FC00000u;
constexpr uint32_t kDefaultCount = 1;  // of late replies and lost requests
// The code is narrowed to a uint8_t when stored, so a larger limit would let through codes that
// the cast then changes.
constexpr uint8_t kMaxExceptionCode = 0xFF;
constexpr uint32_t kMaxDelayMs = 600000;  // ten minutes, of every delay and of an unplug
// Coefficients are numbered from 0, so the last is the table size less one.
constexpr uint16_t kMaxCoefficient = kSensorTableSize - 1;
// "  delay MS              every reply ...": descriptions begin here.
constexpr size_t kHelpColumn = 24;
// Compared with the first word of a line, so no row of the table may have this name:
// ParseAimedCommand would take it for the prefix.
constexpr char kUnitPrefix[] = "unit";
constexpr char kBlanks[] = " \t\r\n\v\f";  // as the C locale's isspace

// A whole number, decimal or 0x hexadecimal, no larger than `max`.
bool Number(const std::string& text, uint32_t max, uint32_t& value) {
  // On failure `value` is left as it was, so a caller that declares its own without an initial
  // value must test the result before reading it.
  uint64_t parsed;
  if (!ParseNumber(text, 0, max, parsed)) return false;
  value = uint32_t(parsed);
  return true;
}

// The result says whether the argument was understood; the state asked for goes to `on`. "off"
// gives true with `on` false, while "OFF", no argument or two arguments give false.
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
  // The flag is a template argument, so each instance is a plain function without state, as
  // ControlCommand::run needs.
  bool on;
  if (!OnOff(command, on)) return TakesOnOrOff(command);
  target.UnitFaults().*Flag = on;
  return "";
}

// "delay MS", "cut N": a number up to `Max`, 0 for off.
template <auto Field, uint32_t Max>
std::string AmountFault(const CommandWords& command, ControlTarget& target) {
  // Set by Number before it is read, since a failed test returns. "delay 600000" is stored; "delay
  // 600001" is refused and leaves the earlier delay in force.
  uint32_t number;
  if (command.Arguments() != 1 || !Number(command.Argument(0), Max, number)) {
    return command.words[0] + " takes a number up to " + std::to_string(Max);
  }
  target.UnitFaults().*Field = number;
  return "";
}

// "late [COUNT]|off": the next COUNT, one when left out.
template <uint32_t Faults::*Field>
std::string CountFault(const CommandWords& command, ControlTarget& target) {
  // Stays one without an argument: "late" stores 1, "late 3" stores 3, "late off" and "late 0"
  // store 0. The number replaces what is left of an earlier count and is not added to it.
  uint32_t number = kDefaultCount;
  if (command.Arguments() == 1 && command.Argument(0) == "off") {
    number = 0;
  } else if (command.Arguments() > 1 ||
             (command.Arguments() == 1 && !Number(command.Argument(0), UINT32_MAX, number))) {
    return command.words[0] + " takes a count or off";
  }
  target.UnitFaults().*Field = number;
  return "";
}

std::string Exception(const CommandWords& command, ControlTarget& target) {
  Faults& faults = target.UnitFaults();
  if (command.Arguments() == 1 && command.Argument(0) == "off") {
    // Code 0 stands for no exception, so clearing the code is enough; the register and the writes
    // flag keep their values until the next exception sets all three.
    faults.exceptionCode = 0;
    return "";
  }
  uint32_t code = 0, reg = 0;
  const bool writesOnly = command.Arguments() == 3 && command.Argument(2) == "writes";
  // Code 0 is a valid number but is refused here, as it would mean off. A third word other than
  // "writes" is refused rather than ignored. Nothing is stored until all tests have passed, so a
  // refusal leaves the earlier exception in force.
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
    target.Model().RestoreIdentity();
    return "";
  }
  // From(0) is the rest of the line as typed, not the words joined again, so blanks inside the
  // text are kept.
  if (!target.Model().SetIdentity(command.From(0))) {
    return "identity takes up to " + std::to_string(kMaxIdentityLength) + " characters";
  }
  return "";
}

std::string Nan(const CommandWords& command, ControlTarget& target) {
  uint32_t number;
  if (command.Arguments() != 1 || !Number(command.Argument(0), kMaxCoefficient, number)) {
    return "nan takes a coefficient number " + RangeText(0, kMaxCoefficient);
  }
  // Each coefficient takes two registers, the low half of the float first. For "nan 3" the table's
  // start plus 6 gets 0x0000 and plus 7 gets 0x7FC0. The other way round the bits would read
  // 0x00007FC0, a tiny ordinary number and no NaN.
  const uint16_t reg = uint16_t(zv3::kSensorTableRegister + 2 * number);
  target.Model().SetRaw(reg, uint16_t(kQuietNanBits & 0xFFFF), target.nowMs);
  target.Model().SetRaw(uint16_t(reg + 1), uint16_t(kQuietNanBits >> 16), target.nowMs);
  return "";
}

std::string Set(const CommandWords& command, ControlTarget& target) {
  uint32_t reg = 0, value = 0;
  if (command.Arguments() != 2 || !Number(command.Argument(0), UINT16_MAX, reg) ||
      !Number(command.Argument(1), UINT16_MAX, value)) {
    return "set takes REG and VALUE (0-" + std::to_string(UINT16_MAX) + ")";
  }
  // Up to here REG is just a 16-bit number; whether it can be set is known from SetRaw, so that
  // refusal has its own answer.
  if (!target.Model().SetRaw(uint16_t(reg), uint16_t(value), target.nowMs)) {
    return "register " + std::to_string(reg) + " is no configuration register";
  }
  return "";
}

std::string Broken(const CommandWords& command, ControlTarget& target) {
  bool on;
  if (!OnOff(command, on)) return TakesOnOrOff(command);
  target.Model().SetBroken(on);
  return "";
}

std::string SensorCvd(const CommandWords& command, ControlTarget& target) {
  if (command.Arguments() == 1 && command.Argument(0) == "off") {
    // Clear does not do this, so a curve set here outlives it.
    target.Model().SetCvd(std::nullopt);
    return "";
  }
  CvdCurve curve;
  std::string why;
  // `words` holds at least the command's name, so begin() + 1 is valid without arguments too and
  // gives an empty list. Judging the number of terms is left to MakeCvdCurve.
  if (!MakeCvdCurve({command.words.begin() + 1, command.words.end()}, curve, why)) {
    return std::string("sensor-cvd takes ") + kCvdCurveTerms + "; or off";
  }
  target.Model().SetCvd(curve);
  return "";
}

std::string Temperature(const CommandWords& command, ControlTarget& target) {
  double value;
  // SetTemperature is reached only with a number that parsed, and may still refuse it. Both
  // failures get the same answer, with the limits taken from the catalogue of this unit's model.
  if (command.Arguments() != 1 || !ParseReal(command.Argument(0), value) ||
      !target.Model().SetTemperature(value, target.nowMs)) {
    const TemperatureSpan span = CatalogueTemperatures(target.Model().Catalogue());
    return "temperature takes degrees C from " + std::to_string(span.lowest) + " to " +
           std::to_string(span.highest) + ", the sensors' range";
  }
  return "";
}

// "unplug MS" and "hangup [MS]", whose time may be left out.
template <bool KeepLink>
std::string Unplug(const CommandWords& command, ControlTarget& target) {
  uint32_t ms = 0;
  // "hangup" alone passes with ms still 0; "unplug" alone does not, as its KeepLink is false.
  const bool timeOk = (KeepLink && command.Arguments() == 0) ||
                      (command.Arguments() == 1 && Number(command.Argument(0), kMaxDelayMs, ms));
  // The order matters: the line's Unplug acts when called, so the time and the null line are
  // tested before it. The unit is null for a command of the line, so Model() and UnitFaults() must
  // not be used here.
  if (!timeOk || target.line == nullptr || !target.line->Unplug(ms, KeepLink)) {
    return command.words[0] + (KeepLink ? " takes an optional" : " takes a") +
           " time in ms up to " + std::to_string(kMaxDelayMs) +
           ", on a pseudo-terminal that is plugged in";
  }
  return "";
}

// Unaimed, the units are numbered up from N, as at start.
std::string Serial(const CommandWords& command, ControlTarget& target) {
  uint32_t number;
  if (command.Arguments() != 1 || !Number(command.Argument(0), UINT32_MAX, number)) {
    return "serial takes a number up to " + std::to_string(UINT32_MAX);
  }
  // The index counts the units reached, from 0: "serial 100" on three units gives 100, 101 and
  // 102. An aimed command reaches one unit, with index 0, which gets N itself.
  target.unit->Replace(uint32_t(number + target.index));
  return "";
}

std::string Echo(const CommandWords& command, ControlTarget& target) {
  bool on;
  if (!OnOff(command, on)) return TakesOnOrOff(command);
  // Tested after the argument, so a mistyped word is answered as such even where there is no line.
  if (target.line == nullptr) return "echo needs a line";
  target.line->Echo(on);
  return "";
}

std::string Latency(const CommandWords& command, ControlTarget& target) {
  uint32_t ms = 0;
  if (command.Arguments() != 1 || !Number(command.Argument(0), kMaxDelayMs, ms)) {
    return "latency takes a time in ms up to " + std::to_string(kMaxDelayMs);
  }
  if (target.line == nullptr) return "latency needs a line";
  target.line->Latency(ms);
  return "";
}

// The kinds of "gateway-fault KIND", in the order of --help.
struct GatewayFaultKind {
  const char* name;
  const char* help;
  // A plain function pointer, so the lambdas below can capture nothing; each changes the gateway's
  // own faults in place.
  void (*set)(GatewayFaults& faults);
};
// timeout and nopath write the same field, so the later replaces the earlier; the other faults
// have flags of their own and add up. "off" is a row like the rest, which lists it in the help and
// in the refusal without special handling.
const GatewayFaultKind kGatewayFaultKinds[] = {
    {"timeout", "exception 11 after the time-out, not passed on",
     [](GatewayFaults& f) { f.path = GatewayPath::kTimeout; }},
    {"nopath", "exception 10 at once, not passed on",
     [](GatewayFaults& f) { f.path = GatewayPath::kNoPath; }},
    {"stale", "the next reply comes after one with the previous\nrequest's transaction id",
     [](GatewayFaults& f) { f.staleNext = true; }},
    {"split", "replies a byte per TCP segment", [](GatewayFaults& f) { f.split = true; }},
    {"close", "the next request closes its connection, unanswered",
     [](GatewayFaults& f) { f.closeNext = true; }},
    {"single", "a second client is closed as soon as it connects",
     [](GatewayFaults& f) { f.singleClient = true; }},
    {"off", "every gateway fault off", [](GatewayFaults& f) { f = GatewayFaults(); }},
};

std::string GatewayFaultNames() {
  std::vector<std::string> names;
  for (const GatewayFaultKind& kind : kGatewayFaultKinds)
    names.push_back(kind.name);
  return ListText(names, " or ");
}

// The two extra blanks set each kind apart from the commands. The text goes into the row's
// details, which CommandHelp appends unchanged.
std::string GatewayFaultDetails() {
  std::string details;
  for (const GatewayFaultKind& kind : kGatewayFaultKinds)
    details += cmdline::OptionHelp(std::string("  ") + kind.name, kind.help, kHelpColumn);
  return details;
}

std::string GatewayFault(const CommandWords& command, ControlTarget& target) {
  const std::string takes = "gateway-fault takes " + GatewayFaultNames();
  if (command.Arguments() != 1) return takes;
  // No line at all and a line without a gateway both become null here and get one answer.
  GatewayFaults* faults = target.line == nullptr ? nullptr : target.line->Gateway();
  if (faults == nullptr) return "gateway-fault needs --modbus-tcp";
  for (const GatewayFaultKind& kind : kGatewayFaultKinds) {
    if (command.Argument(0) != kind.name) continue;
    kind.set(*faults);
    return "";
  }
  return takes;
}

std::string Clear(const CommandWords& command, ControlTarget& target) {
  if (command.Arguments() != 0) return "clear takes nothing";
  GatewayFaults* gateway = target.line == nullptr ? nullptr : target.line->Gateway();
  // The gateway stands in front of all the units, so clearing one unit by its address must leave
  // it alone. Unaimed, Run calls this for each unit and the reset is merely repeated.
  if (!target.aimed && gateway != nullptr) *gateway = GatewayFaults();
  target.UnitFaults() = Faults();
  // The broken sensor and the identity are kept by the model, so a fresh Faults does not reach
  // them and each needs its own call.
  target.Model().SetBroken(false);
  target.Model().RestoreIdentity();
  target.Model().SettleFilter();
  return "";
}

std::vector<ControlCommand> MakeCommands() {
  // Positional rows follow the order of the fields in ControlCommand, so a field inserted there
  // shifts them. An empty {} for the shorthand means no start option of its own, as for dribble,
  // while Shorthand{nullptr, 0, nullptr} makes a switch. Limits in the help texts come from the
  // constants the checks use, so both change together.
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
       Exception, Shorthand{"CODE,REG", ',', nullptr}, nullptr, nullptr,
       "  exception off         no exception any more\n"},
      {"identity", "identity [TEXT]",
       "another identity text (none: the start-up one), such as\n"
       "a device that is no ZV3",
       Identity},
      {"serial", "serial N",
       "another transmitter, as it comes up, with serial\n"
       "number N takes the unit's place (unaimed: every\n"
       "unit's, numbered up from N); the unit's faults stay",
       Serial},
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
      {"sensor-cvd",
       "sensor-cvd R0 A B C",
       "the sensor follows the Callendar-Van Dusen curve R0, A,\n"
       "B, C (a calibrated one); its code and range still\n"
       "choose the family and table",
       SensorCvd,
       {},
       nullptr,
       nullptr,
       "  sensor-cvd off        the family's curve again\n"},
      {"temperature", "temperature C",
       "the simulated temperature in degrees C, within the\n"
       "sensors' range",
       Temperature},
      {"clear", "clear",
       "every fault above off (reply faults, exception,\n"
       "identity, broken sensor) and the input filter settled\n"
       "at the temperature; register contents stay. Unaimed,\n"
       "the gateway faults too",
       Clear},
      {.name = "unplug",
       .synopsis = "unplug MS",
       .help = "the line goes away (a USB adapter pulled out) and comes\n"
               "back MS ms later as another terminal behind the link",
       .run = Unplug<false>,
       .scope = Scope::kLine},
      {.name = "hangup",
       .synopsis = "hangup [MS]",
       .help = "the terminal hangs up under its user, as a pulled\n"
               "adapter's does; the link stays, and MS ms later\n"
               "(default 0) another terminal answers behind it",
       .run = Unplug<true>,
       .scope = Scope::kLine},
      {.name = "echo",
       .synopsis = "echo on|off",
       .help = "every request's bytes go back to the master as they\n"
               "arrive, before the reply (paced with --pace), as from a\n"
               "two-wire adapter that keeps its receiver on",
       .run = Echo,
       .shorthand = Shorthand{nullptr, 0, nullptr},
       .scope = Scope::kLine},
      {.name = "latency",
       .synopsis = "latency MS",
       .help = "every reply reaches the master MS ms after it crossed\n"
               "the line (0: off), as a USB adapter's latency timer\n"
               "holds it; the line's own timing (--pace, when the next\n"
               "request is heard) stays as it was",
       .run = Latency,
       .shorthand = Shorthand{"MS", 0, nullptr},
       .scope = Scope::kLine},
      {.name = "gateway-fault",
       .synopsis = "gateway-fault KIND",
       .help = "a fault of the Modbus TCP gateway (--modbus-tcp);\n"
               "gateway-fault off ends them all; KIND:",
       .run = GatewayFault,
       .shorthand = Shorthand{"KIND", 0, nullptr},
       .details = GatewayFaultDetails(),
       .scope = Scope::kLine},
  };
  return commands;
}

std::string CommandHelp(const ControlCommand& command) {
  const std::string head = "  " + command.synopsis;
  // The synopsis shares a line with its description only when it ends before the column. "  delay
  // MS" has 10 characters and fits in 24; "  exception CODE REG [writes]" has 29 and gets a line
  // of its own.
  const std::string lines = head.size() < kHelpColumn
                                ? cmdline::OptionHelp(command.synopsis, command.help, kHelpColumn)
                                : head + "\n" + cmdline::OptionHelp("", command.help, kHelpColumn);
  return lines + command.details;
}

}  // namespace

const std::vector<ControlCommand>& ControlCommands() {
  // Built on the first call and kept to the end of the program, so the pointers FindControlCommand
  // gives out stay valid. It must not grow later: that could move the rows.
  static const std::vector<ControlCommand> commands = MakeCommands();
  return commands;
}

// Matches whole names, case included: "del" does not find delay. Null means unknown, and callers
// must test for it.
const ControlCommand* FindControlCommand(const std::string& name) {
  for (const ControlCommand& command : ControlCommands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string ControlCommandHelp() {
  // Gathered by scope, so a new command of the line shows up in the prefix's help without an edit
  // here.
  std::vector<std::string> lineCommands;
  for (const ControlCommand& command : ControlCommands()) {
    if (command.scope == Scope::kLine) lineCommands.push_back(command.name);
  }
  std::string help = cmdline::OptionHelp(std::string(kUnitPrefix) + " ADDRESS COMMAND",
                                         "COMMAND for the unit that answers at ADDRESS alone\n"
                                         "(\"unit 3 silence on\"); without the prefix a command\n"
                                         "is every unit's. The line's own take no unit:\n" +
                                             ListText(lineCommands, " and "),
                                         kHelpColumn);
  for (const ControlCommand& command : ControlCommands())
    help += CommandHelp(command);
  return help;
}

CommandWords SplitCommand(const std::string& line) {
  CommandWords command = {line, {}, {}};
  // Each word is stored with its offset, so both vectors stay the same length, as From needs. "set
  // 10 5" gives the words set, 10 and 5 with starts 0, 5 and 8.
  for (size_t at = line.find_first_not_of(kBlanks); at != std::string::npos;) {
    // The last word may run to the end of the line, where find_first_of gives npos; min makes that
    // the line's size, from which the next search finds nothing and ends the loop.
    const size_t end = std::min(line.find_first_of(kBlanks, at), line.size());
    command.words.push_back(line.substr(at, end - at));
    command.starts.push_back(at);
    at = line.find_first_not_of(kBlanks, end);
  }
  return command;
}

bool ParseAimedCommand(const std::string& line, AimedCommand& aimed, std::string& why) {
  aimed = {false, 0, SplitCommand(line)};
  const CommandWords& words = aimed.command;
  // Must come first: a blank line has no words[0], and Arguments(), an unsigned size less one,
  // would wrap to a huge number.
  if (words.words.empty()) {
    why = "empty command";
    return false;
  }
  if (words.words[0] != kUnitPrefix) return true;
  uint32_t address = 0;
  // At least two arguments, the address and a command's name, so the second split below is sure to
  // find a word. Number has no lower limit, so the least address is compared separately.
  if (words.Arguments() < 2 || !Number(words.Argument(0), kMaxSlaveAddress, address) ||
      address < kMinSlaveAddress) {
    why = std::string(kUnitPrefix) + " takes an address " +
          RangeText(kMinSlaveAddress, kMaxSlaveAddress) + " and a command";
    return false;
  }
  // Splitting anew makes the command's name words[0] again and counts the offsets from it: "unit 3
  // delay 50" becomes "delay 50" with starts 0 and 6. `words` refers to aimed.command, so the
  // right side has to be complete before it is replaced, as it is here.
  aimed = {true, uint8_t(address), SplitCommand(words.From(1))};
  // One prefix is taken off, so a second would otherwise be looked up as a command's name and
  // answered as unknown.
  if (aimed.command.words[0] == kUnitPrefix) {
    why = "a command is aimed at one unit only";
    return false;
  }
  return true;
}

namespace {

// `units`: every unit on the line, the first first.
std::string Run(const std::string& text, const std::vector<Unit*>& units, int64_t nowMs,
                LineControl* line) {
  AimedCommand aimed;
  std::string why;
  if (!ParseAimedCommand(text, aimed, why)) return "error " + why;
  const CommandWords& command = aimed.command;
  const ControlCommand* found = FindControlCommand(command.words[0]);
  if (found == nullptr) {
    std::string names;
    for (const ControlCommand& known : ControlCommands())
      names += (names.empty() ? "" : ", ") + known.name;
    return "error unknown command " + command.words[0] + " (the commands: " + names + ")";
  }

  std::vector<Unit*> reached;
  if (found->scope == Scope::kLine) {
    if (aimed.aimed) return "error " + found->name + " is the line's and takes no unit";
    // One null entry makes the loop below run the command exactly once, with no unit in its
    // target.
    reached.push_back(nullptr);
  } else if (aimed.aimed) {
    for (Unit* unit : units) {
      // The search ends at the first match, so of two units at the same address only the earlier
      // one gets the command.
      if (unit->AnswersAt(aimed.address)) {
        reached.push_back(unit);
        break;
      }
    }
    if (reached.empty()) return "error no unit answers at address " + std::to_string(aimed.address);
  } else {
    reached = units;
  }
  for (size_t i = 0; i < reached.size(); ++i) {
    ControlTarget target = {reached[i], i, nowMs, line, aimed.aimed};
    why = found->run(command, target);
    // A command refused is refused alike by every unit.
    if (!why.empty()) return "error " + why;
  }
  return "ok";
}

}  // namespace

std::string RunControlCommand(const std::string& text, Bus& bus, int64_t nowMs, LineControl* line) {
  std::vector<Unit*> units;
  // Pointers to the bus's own units, so commands change them in place; their order on the bus is
  // the order Serial numbers them in.
  for (size_t i = 0; i < bus.Size(); ++i)
    units.push_back(&bus[i]);
  return Run(text, units, nowMs, line);
}

std::string RunControlCommand(const std::string& text, Unit& unit, int64_t nowMs) {
  // With a null line the commands of the line are refused by their own checks. The prefix still
  // works when the unit answers at the address given.
  return Run(text, {&unit}, nowMs, nullptr);
}

}  // namespace sim
