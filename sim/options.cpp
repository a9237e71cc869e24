/*
 * Builds the grammar of the command line, parses the arguments with it into Options and prints the
 * same grammar as the help. Each option is a rule that joins its name and help to a function from
 * text to value, which returns false and says why when it refuses. ParseOptions has cmdline::Parse
 * apply the rules, then CombinationProblem checks what no single rule can see. The fault options
 * run nothing themselves: they turn their value into a control command and add it to
 * startCommands.
 */
#include "sim/options.h"

#include <grp.h>

#include <cstdio>
#include <iterator>

#include "cmdline/number_value.h"
#include "cmdline/option_rules.h"
#include "cmdline/transmitter_values.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_problem_text.h"
#include "link/modbus_master.h"
#include "sim/control_commands.h"
#include "sim/host_port.h"
#include "sim/measurement.h"
#include "texts/hex_text.h"
#include "transmitter/comm_names.h"
#include "transmitter/register_map.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_names.h"

namespace sim {

namespace {

using Rule = cmdline::Rule<Options>;
using DeviceRule = cmdline::Rule<DeviceSettings>;

// "  --tty DEVICE          serve ...": descriptions begin here.
constexpr size_t kHelpColumn = 24;
// A 16-bit word takes four hex digits, two for each of its version bytes.
constexpr int kFirmwareDigits = 4;

// Takes the text as it stands, an empty one too. The last parameter is unused and only there to
// fit the signature that the value functions share.
bool TextValue(const std::string& text, std::string& value, std::string&) {
  value = text;
  return true;
}

// A text of exactly kMaxIdentityLength still passes; a longer one is refused rather than cut, and
// leaves `identity` as it was.
bool IdentityValue(const std::string& text, std::string& identity, std::string& why) {
  if (text.size() > kMaxIdentityLength) {
    why = Quoted(text) + " is longer than " + std::to_string(kMaxIdentityLength) + " characters";
    return false;
  }
  identity = text;
  return true;
}

bool TemperatureValue(const std::string& text, const SensorCatalogue& catalogue, float& temperature,
                      std::string& why) {
  // The bounds come from the catalogue, so a sensor with a wider range widens both the check and
  // the message.
  const TemperatureSpan span = CatalogueTemperatures(catalogue);
  double value;
  // The order matters: `value` has no content until ParseReal has succeeded. Both ends of the span
  // are allowed, and a NaN is refused, as it fails the comparisons in Contains.
  if (!ParseReal(text, value) || !span.Contains(value)) {
    why = Quoted(text) + " is not a temperature from " + std::to_string(span.lowest) + " to " +
          std::to_string(span.highest) + " degrees C, the sensors' range";
    return false;
  }
  temperature = float(value);
  return true;
}

// Only a check, made early so that a bad address is refused along with the other options. The
// parsed host and port are thrown away and the text is kept, so whoever needs them has to parse it
// again.
bool HostPortValue(const std::string& text, std::string& value, std::string& why) {
  HostPort where;
  if (!ParseHostPort(text, where, why)) return false;
  value = text;
  return true;
}

// A group by its name or its number, as chown takes one: it must be
// known to the system.
bool GroupValue(const std::string& text, gid_t& gid, std::string& why) {
  // The name is tried first: a group that is called "100" wins over the group numbered 100.
  const struct group* entry = getgrnam(text.c_str());
  uint64_t number;
  // The highest 32-bit number is left out, because as a group id it is the -1 that chown takes for
  // "leave the group as it is".
  if (entry == nullptr && ParseNumber(text, 0, UINT32_MAX - 1, number)) {
    entry = getgrgid(gid_t(number));
  }
  if (entry == nullptr) {
    why = Quoted(text) + " is no group of this system";
    return false;
  }
  // The entry lies in storage of the C library that a later lookup may overwrite, so the id is
  // copied out at once and the pointer is not kept.
  gid = entry->gr_gid;
  return true;
}

// zv3's --firmware names the firmware file, which is --firmware-file here:
// a value that is no number at all is told so.
bool FirmwareWordValue(const std::string& text, uint16_t& word, std::string& why) {
  uint64_t any;
  // Parsing up to UINT64_MAX separates text that is no number from a number that is too large.
  // "zv3.bin" gets the hint about the other option, while 70000 goes on to NumberIn, which has the
  // 16-bit limit. An empty text goes there as well, since it is hardly a file name.
  if (!text.empty() && !ParseNumber(text, 0, UINT64_MAX, any)) {
    why = Quoted(text) +
          " is not a number: --firmware is the firmware version (such as 0x0105 for 1.05); "
          "the firmware file is --firmware-file FILE";
    return false;
  }
  return NumberIn<uint16_t, 0, UINT16_MAX>(text, word, why);
}

// Reads the file while the options are still being parsed, so a file that cannot be used is a
// usage error with the reason from FirmwareProblemText. A usable one replaces `codes` whole;
// otherwise they stay as they were.
bool FirmwareFileValue(const std::string& path, FirmwareCodes& codes, std::string& why) {
  const FirmwareFile file = ReadFirmwareFile(path);
  if (!file.Usable()) {
    why = FirmwareProblemText(file);
    return false;
  }
  codes = file.codes;
  return true;
}

// "R0,A,B,C".
bool CvdValue(const std::string& text, std::optional<CvdCurve>& cvd, std::string& why) {
  // Begins with one empty string, and each comma opens another: "100,1,,2" gives four strings with
  // the third empty, and an empty text gives one. Nothing is dropped or checked while splitting,
  // so that MakeCvdCurve sees the fields just as they were typed.
  std::vector<std::string> numbers(1);
  for (char c : text) {
    if (c == ',') {
      numbers.emplace_back();
    } else {
      numbers.back() += c;
    }
  }
  CvdCurve curve;
  // The reason MakeCvdCurve gives is replaced by one that quotes the whole value and names the
  // expected terms.
  if (!MakeCvdCurve(numbers, curve, why)) {
    why = Quoted(text) + " is not " + kCvdCurveTerms;
    return false;
  }
  cvd = curve;
  return true;
}

// "21.5".
std::string Degrees(float value) {
  // %g gives up to six significant digits without trailing zeros, so 20 prints as "20". Even a
  // float as long as -1.23457e+38 fits the buffer with room to spare.
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(value));
  return text;
}

// "768-773, 784-803": the registers a write reaches only after the unlock.
std::string GuardedRegisters() {
  std::string text;
  for (size_t i = 0; i < std::size(zv3::kGuardedBlocks); ++i) {
    // A copy, since its count grows below while the shared table has to stay as it is.
    zv3::RegisterBlock block = zv3::kGuardedBlocks[i];
    // Blocks that meet are one range.
    while (i + 1 < std::size(zv3::kGuardedBlocks) &&
           zv3::kGuardedBlocks[i + 1].first == block.first + block.count) {
      // Moves i on to the block just taken in, so that the outer loop continues behind the run.
      // Blocks of 10 registers at 784 and at 794 become one of 20, printed as 784-803. Only
      // neighbours in the table are joined, so blocks that meet must stand next to each other
      // there, the lower one first.
      block.count = uint16_t(block.count + zv3::kGuardedBlocks[++i].count);
    }
    text += (text.empty() ? "" : ", ") + RangeText(block.first, block.first + block.count - 1);
  }
  return text;
}

// These rules know DeviceSettings alone; MakeGrammar lifts them to Options. The defaults in the
// help are read from a freshly made DeviceSettings, so changing a default there changes the help
// with it.
cmdline::Rules<DeviceSettings> DeviceRules(const SensorCatalogue& catalogue) {
  const DeviceSettings defaults;
  const std::string addresses = RangeText(kMinSlaveAddress, kMaxSlaveAddress);
  // The lambda holds the catalogue by reference and lives on in the rule after this function has
  // returned, so the catalogue must outlive the grammar. The same goes for the temperature rule
  // below.
  DeviceRule sensor = {
      "sensor", "NAME",
      SensorShortNames(catalogue) + "\n(default " +
          catalogue.At(kDefaultSensorPosition).ShortName() + "): code, resistance range and table",
      [&catalogue](const std::string& text, DeviceSettings& device, std::string& why) {
        return SensorValue(text, catalogue, device.sensorPosition, why);
      }};
  cmdline::Rules<DeviceSettings> rules = {
      {"address", "N",
       "slave address " + addresses + " (default " + std::to_string(defaults.comm.address) + ")",
       [](const std::string& text, DeviceSettings& device, std::string& why) {
         // The address lies inside `comm`, one level deeper than a pointer to a member of
         // DeviceSettings reaches, so this rule has a lambda where others use cmdline::Valued.
         // Rate and parity below are in the same place.
         return NumberIn<uint8_t, kMinSlaveAddress, kMaxSlaveAddress>(text, device.comm.address,
                                                                      why);
       }},
      cmdline::Valued("also-address", "N", &DeviceSettings::alsoAddress,
                      NumberIn<uint8_t, kMinSlaveAddress, kMaxSlaveAddress>,
                      "answer at address N too, as a second transmitter with\n"
                      "the same registers on the line (the first unit's)"),
      {"baud", "RATE",
       RatesText() + " (default " + std::to_string(BaudRateTable[defaults.comm.baudIndex]) + ")",
       [](const std::string& text, DeviceSettings& device, std::string& why) {
         // What is stored is the index into BaudRateTable, not the rate; code that wants bits per
         // second has to look it up.
         return BaudIndexValue(text, device.comm.baudIndex, why);
       }},
      {"parity", "P",
       std::string("none, odd, even, mark (default ") + ParityKeyword(defaults.comm.parityIndex) +
           ")",
       [](const std::string& text, DeviceSettings& device, std::string& why) {
         return ParityIndexValue(text, device.comm.parityIndex, why);
       }},
      sensor,
      {"sensor-cvd", "R0,A,B,C",
       "the sensor follows this Callendar-Van Dusen curve (a\n"
       "calibrated one); --sensor still chooses code, range\n"
       "and table",
       [](const std::string& text, DeviceSettings& device, std::string& why) {
         return CvdValue(text, device.cvd, why);
       }},
      cmdline::Valued("wiring", "N", &DeviceSettings::wiring, WiresValue,
                      WiresChoices() + " wires (default " +
                          std::to_string(zv3::kFewestWires + defaults.wiring) + ")"),
      cmdline::Valued("filter", "S", &DeviceSettings::filterSeconds,
                      NumberIn<uint16_t, 0, zv3::kMaxFilterSeconds>,
                      "input filter time constant " + RangeText(0, zv3::kMaxFilterSeconds) +
                          " s (default " + std::to_string(defaults.filterSeconds) + ")"),
      cmdline::Valued("identity", "TEXT", &DeviceSettings::identity, IdentityValue,
                      "identity text, up to " + std::to_string(kMaxIdentityLength) +
                          " characters (default " + defaults.identity + ")"),
      cmdline::Valued("firmware", "WORD", &DeviceSettings::firmware, FirmwareWordValue,
                      "firmware version word, high byte major, low byte minor\n"
                      "(default " +
                          HexNumber(defaults.firmware, kFirmwareDigits) +
                          "); the firmware file is --firmware-file"),
      cmdline::Valued("firmware-file", "FILE", &DeviceSettings::codes, FirmwareFileValue,
                      "the unlock value and restart command it expects, from\n"
                      "the tools' firmware file (" +
                          std::string(kFirmwareFileName) +
                          "); what it\n"
                          "does not name is the build's"),
      cmdline::Valued("serial", "N", &DeviceSettings::serialNumber,
                      NumberIn<uint32_t, 0, UINT32_MAX>,
                      "serial number (default " + std::to_string(defaults.serialNumber) + ")"),
      {"temperature", "C",
       "simulated temperature, " + std::to_string(CatalogueTemperatures(catalogue).lowest) +
           " to " + std::to_string(CatalogueTemperatures(catalogue).highest) +
           " (the sensors'\nrange; default " + Degrees(defaults.temperature) + ")",
       [&catalogue](const std::string& text, DeviceSettings& device, std::string& why) {
         return TemperatureValue(text, catalogue, device.temperature, why);
       }},
      cmdline::Valued(
          "restart-ms", "MS", &DeviceSettings::restartMs, NumberIn<uint32_t, 0, UINT32_MAX>,
          "silence after the restart command (default " + std::to_string(defaults.restartMs) + ")"),
  };
  // front() puts the heading on whichever rule comes first, so the list can be reordered without
  // moving the heading.
  rules.front().heading =
      "\nTransmitter at start (with --units, the first; the others alike, at the\n"
      "next addresses and serial numbers):\n";
  return rules;
}

// A start option that adds a control command.
Rule StartCommand(
    std::string name, std::string valueName,
    std::function<bool(const std::string& value, std::string& command, std::string& why)> make) {
  // The help is left empty for the caller to fill in. `make` is copied into the lambda, because
  // the rule is used long after this call has returned.
  return {std::move(name), std::move(valueName), "",
          [make](const std::string& value, Options& options, std::string& why) {
            std::string command;
            if (!make(value, command, why)) return false;
            // Each use of the option adds a command instead of replacing the last one, and the
            // order of the list is the order in which the rules were applied. When `make` refuses,
            // nothing is added.
            options.startCommands.push_back(command);
            return true;
          }};
}

// --fault "COMMAND", and the shorthand of each command that has one.
cmdline::Rules<Options> FaultRules() {
  cmdline::Rules<Options> rules = {StartCommand(
      "fault", "\"COMMAND\"", [](const std::string& value, std::string& command, std::string& why) {
        // Whether the unit it is aimed at is there is told when it runs.
        AimedCommand aimed;
        // Kept apart from `why`, so that the message can put the quoted value in front of the
        // parser's reason.
        std::string problem;
        if (!ParseAimedCommand(value, aimed, problem)) {
          why = Quoted(value) + " is not a control command: " + problem;
          return false;
        }
        // Of the command's words only the first, its name, is looked up here. A known name with
        // unsuitable words after it is not caught by this test.
        if (FindControlCommand(aimed.command.words[0]) == nullptr) {
          why = Quoted(value) + " is not a control command";
          return false;
        }
        // The text goes on as it was typed, with its aim at a unit if it has one; the parsed form
        // served only as a check.
        command = value;
        return true;
      })};
  // Set here because StartCommand leaves the help empty. At this point the list holds just the
  // fault rule, so front() is that one.
  rules.front().help = "any of the control commands below; repeat it for more";
  for (const ControlCommand& control : ControlCommands()) {
    if (!control.shorthand) continue;
    // A copy, which the lambda below copies once more: the rules are used after this loop and its
    // variables are gone.
    const Shorthand shorthand = *control.shorthand;
    const std::string name = control.name;
    auto make = [name, shorthand](const std::string& value, std::string& command, std::string&) {
      // A shorthand without a value name is a plain switch, and stands for its command with "on".
      if (shorthand.valueName == nullptr) {
        command = name + " on";
        return true;
      }
      // The command takes its words apart at blanks, while an option's value is handier in one
      // piece. With ',' as the separator, the value "5,20" becomes "5 20" behind the command's
      // name. A separator of 0 means there is none, and the value is used unchanged.
      std::string words = value;
      for (char& c : words) {
        if (shorthand.separator != 0 && c == shorthand.separator) c = ' ';
      }
      command = name + " " + words;
      return true;
    };
    // An empty value name marks an option that takes no value, as in the rule for
    // no-stdin-control.
    const std::string valueName = shorthand.valueName ? shorthand.valueName : "";
    // Its help is the command it gives, as --fault would take it.
    std::string given, unused;
    // Runs `make` on the name of the value in place of a value. A shorthand with the value name
    // "A,B" and the separator ',' is therefore explained by its command followed by "A B", and a
    // switch by its command followed by "on". The result can be ignored, as this `make` returns
    // true on both of its paths.
    make(valueName, given, unused);
    rules.push_back(StartCommand(name, valueName, make));
    rules.back().help = "as --fault \"" + given + "\"";
    if (shorthand.alias != nullptr) {
      // The alias shares `make`, so it queues the command under its full name and differs only in
      // how the option is spelled.
      rules.push_back(StartCommand(shorthand.alias, valueName, make));
      rules.back().help = "as --" + name;
    }
  }
  return rules;
}

// Collects the groups of options one after another: line, transmitter, faults, gateway, control
// and log, then help and version. Each group gets its heading on its own first rule before it is
// appended, because afterwards front() of the whole list is always the first line option.
cmdline::Grammar<Options> MakeGrammar(const SensorCatalogue& catalogue) {
  cmdline::Grammar<Options> grammar;
  // As getopt took them: an option may be abbreviated, and given again.
  grammar.abbreviations = true;
  // A reference into the grammar, so whatever is added to `rules` is already part of what is
  // returned.
  cmdline::Rules<Options>& rules = grammar.rules;
  rules = {
      cmdline::Valued("tty", "DEVICE", &Options::tty, TextValue,
                      "serve on this terminal (raw, at the active rate and\n"
                      "parity); default: a pseudo-terminal of its own"),
      cmdline::Valued("link", "PATH", &Options::link, TextValue,
                      "symbolic link to the terminal, made once serving and\n"
                      "removed on exit"),
      cmdline::Switch("pace", &Options::pace,
                      "the line's wire time at the active rate, both ways (a\n"
                      "pseudo-terminal has no speed): a request is taken once\n"
                      "its last byte would have arrived, " +
                          std::to_string(modbus::kBitsPerCharacter) +
                          " bits a character;\n"
                          "a reply goes out after t3.5 of silence, as fast; and as\n"
                          "on a bus, a request that begins less than t3.5 after\n"
                          "the line's last frame ended runs into it: no unit\n"
                          "answers it (logged as merged)"),
      cmdline::Switch("line-check", &Options::lineCheck,
                      "hear only requests sent at the active rate and parity;\n"
                      "on a pseudo-terminal, as its user end is set (others\n"
                      "are dropped as they would be garbled on a real line;\n"
                      "a pseudo-terminal tells none from even parity only\n"
                      "on a real line)"),
      cmdline::Valued("units", "N", &Options::units, NumberIn<unsigned, 1, kMaxSlaveAddress>,
                      "N transmitters on the line (default 1) at consecutive\n"
                      "addresses from --address, serial numbers counting up\n"
                      "from --serial, each with its own registers and faults;\n"
                      "the line's rate and parity are the first one's"),
  };
  rules.front().heading = "Line:\n";
  // Within applies each device rule to the `device` member of Options, so DeviceRules need not
  // know about the rest of the options.
  cmdline::Append(rules, cmdline::Within(&Options::device, DeviceRules(catalogue)));
  cmdline::Rules<Options> faults = FaultRules();
  // FaultRules always returns at least the rule for --fault, so there is a first rule to carry the
  // heading even if no command has a shorthand.
  faults.front().heading = "\nFaults at start, in the order given, before serving:\n";
  cmdline::Append(rules, faults);
  cmdline::Rules<Options> control = {
      cmdline::Valued("control", "PATH", &Options::control, TextValue,
                      "control socket (Unix stream socket) for the commands\n"
                      "below, one a line, each answered \"ok\" or \"error ...\";\n"
                      "for its owner alone (mode 0600); something already at\n"
                      "PATH is refused, but for a socket nobody listens on"),
      cmdline::Valued("control-group", "GROUP", &Options::controlGroup, GroupValue,
                      "the control socket for GROUP too (mode 0660)"),
      cmdline::Valued("control-tcp", "PORT", &Options::controlTcpPort, NumberIn<int, 0, UINT16_MAX>,
                      "the same commands on 127.0.0.1:PORT (0: a free port),\n"
                      "for programs without Unix sockets; a connection whose\n"
                      "first line is an HTTP request's is closed unanswered,\n"
                      "so that no web page drives the simulator"),
      cmdline::Valued("control-port-file", "PATH", &Options::controlPortFile, TextValue,
                      "where the TCP control port taken is written"),
      cmdline::Switch("stdin-control", &Options::stdinControl,
                      "read commands from the standard input too (the\n"
                      "default when it is a terminal); answers go to stdout;\n"
                      "a terminal only while in its foreground (a job started\n"
                      "with & serves the line and takes commands after fg)"),
      {"no-stdin-control", "", "never read the standard input",
       [](const std::string&, Options& options, std::string&) {
         // Clears the flag for the automatic choice; --stdin-control sets a member of its own,
         // stdinControl.
         options.stdinAuto = false;
         return true;
       }},
      cmdline::Valued("log", "PATH", &Options::log, TextValue,
                      "request log, one JSON line per frame received and per\n"
                      "reply or drop; \"-\" for the standard output:"),
  };
  // The log option must stay the last of this group: the description of its format is attached
  // further down through back(), and would land on any option added behind it.
  control.front().heading = "\nControl and log:\n";
  // The default time-out is only mentioned in the help here. gatewayTimeoutMs must stay unset
  // until the option is given, because CombinationProblem takes a set one as a sign that the
  // option was used. The range starts at 1, so a time-out of 0 is refused.
  cmdline::Rules<Options> gateway = {
      cmdline::Valued("modbus-tcp", "HOST:PORT", &Options::modbusTcp, HostPortValue,
                      "serve the units as a Modbus TCP gateway does too, at\n"
                      "HOST:PORT (port 0: a free one; an IPv6 address in\n"
                      "brackets, [::1]:0; no HOST: every interface): the MBAP\n"
                      "header's unit id is the unit's address, its transaction\n"
                      "id comes back; several clients, their requests passed\n"
                      "on one at a time as they arrive. No unit at that id, or\n"
                      "one silent or garbling its reply: exception " +
                          std::to_string(modbus::kGatewayTargetFailed) +
                          " after the\n"
                          "gateway's time-out; unit id 0 (broadcast): no reply"),
      cmdline::Valued("modbus-tcp-port-file", "PATH", &Options::modbusTcpPortFile, TextValue,
                      "where the Modbus TCP port taken is written"),
      cmdline::Valued("gateway-timeout", "MS", &Options::gatewayTimeoutMs,
                      NumberIn<uint32_t, 1, kMaxGatewayTimeoutMs>,
                      "how long the gateway waits for a unit's reply (default\n" +
                          std::to_string(kDefaultGatewayTimeoutMs) + ")"),
  };
  gateway.front().heading = "\nModbus TCP gateway:\n";
  cmdline::Append(rules, gateway);
  // In the column of the descriptions: the format belongs to --log.
  control.back().details =
      "                        an object with the fields t (SECONDS), dir (rx, tx\n"
      "                        or drop), reason (R), unit, slave, function, first,\n"
      "                        count, values, exception, delay_ms, faults,\n"
      "                        transaction (over Modbus TCP) and hex (\"01 03 ...\"),\n"
      "                        each where it applies;\n"
      "                        unit: the address of the unit that answered or\n"
      "                        dropped the frame, on a reply or a drop of a frame\n"
      "                        that reached one; reasons: restarting, silenced,\n"
      "                        malformed, bad-crc, broadcast, other-slave, restart\n"
      "                        (the restart command is never answered), other-line\n"
      "                        (--line-check), dropped (drop), merged (--pace)\n";
  cmdline::Append(rules, control);
  cmdline::Rules<Options> program = {
      cmdline::Switch("help", &Options::help, "this text"),
      cmdline::Switch("version", &Options::version, "the version"),
  };
  // front() has to be the help rule here; with the two rules swapped, -h would print the version.
  program.front().letter = 'h';
  // The text on commands and answers travels as the heading of this last group. Its exception
  // codes, count limits and guarded registers are taken from the constants and tables themselves,
  // so they cannot drift away from them.
  program.front().heading =
      "\nControl commands:\n" + ControlCommandHelp() +
      "\n"
      "Answers: exception " +
      std::to_string(modbus::kIllegalFunction) + " for an unknown function; " +
      std::to_string(modbus::kIllegalDataAddress) +
      " for registers outside the\n"
      "map or of the other kind; " +
      std::to_string(modbus::kIllegalDataValue) + " for a count of 0 or over " +
      std::to_string(modbus::kMaxReadCount) + " (read) or " +
      std::to_string(modbus::kMaxWriteCount) +
      "\n"
      "(write), a byte count that disagrees, or a bad value (address, baud index,\n"
      "parity, wiring, filter, sensor code, restart word, unlock value); " +
      std::to_string(kLockedException) +
      " for a\n"
      "guarded register (" +
      GuardedRegisters() +
      ") written without the unlock sequence\n"
      "just before. Communication settings take effect at the restart command,\n"
      "after which the transmitter is silent for --restart-ms.\n"
      "\n";
  cmdline::Append(rules, program);
  // Comes last, when the groups are all in the list, so that it reaches the device and fault rules
  // too. A repeated option with a plain value replaces the earlier value, while a repeated fault
  // option adds another command.
  for (cmdline::RuleBase& rule : rules)
    rule.repeatable = true;
  return grammar;
}

// What options given together cannot be.
std::string CombinationProblem(const Options& options) {
  // Runs after the whole line has been parsed, so the order of the options plays no part. The
  // first problem found is returned, and an empty text means there is none.
  if (options.controlGroup && options.control.empty()) return "--control-group needs --control";
  if (options.modbusTcp.empty() &&
      (!options.modbusTcpPortFile.empty() || options.gatewayTimeoutMs)) {
    // If both options were given, the message names only the port file.
    return std::string(options.modbusTcpPortFile.empty() ? "--gateway-timeout"
                                                         : "--modbus-tcp-port-file") +
           " needs --modbus-tcp";
  }
  // Units take consecutive addresses: 3 units from address 10 are at 10, 11 and 12. With at least
  // one unit, `last` is never below `first`, and the sum is made in unsigned so that it does not
  // wrap at 255 before it is compared.
  const unsigned first = options.device.comm.address;
  const unsigned last = first + options.units - 1;
  if (last > kMaxSlaveAddress) {
    return "--units " + std::to_string(options.units) + " from address " + std::to_string(first) +
           " would pass address " + std::to_string(kMaxSlaveAddress);
  }
  const unsigned also = options.device.alsoAddress;
  // The first unit's own address is let through, as that unit answers there anyway. With 3 units
  // from address 10, the addresses 11 and 12 are refused, while 10 and 13 pass.
  if (also > first && also <= last) {
    return "--also-address " + std::to_string(also) + " is another unit's address";
  }
  return "";
}

}  // namespace

// Makes a grammar just to print it, so an option added to MakeGrammar shows up here without
// further work. It needs the catalogue because the sensor names and the temperature range are part
// of the text.
std::string HelpText(const SensorCatalogue& catalogue) {
  return "Usage: zv3sim [OPTION]...\n"
         "A ZV3 temperature transmitter on a serial line: a Modbus RTU slave with the\n"
         "transmitter's register map (function codes " +
         std::to_string(modbus::kReadHoldingRegisters) + ", " +
         std::to_string(modbus::kReadInputRegisters) + ", " +
         std::to_string(modbus::kWriteSingleRegister) + " and " +
         std::to_string(modbus::kWriteMultipleRegisters) +
         ").\n"
         "\n" +
         cmdline::RulesHelp(MakeGrammar(catalogue).rules, kHelpColumn) +
         "SIGTERM, SIGINT or SIGHUP (its terminal closed) end it cleanly.\n";
}

// After a false, `options` may hold values from arguments that were accepted before the problem,
// so the caller should use only `error`.
bool ParseOptions(int argc, char** argv, const SensorCatalogue& catalogue, Options& options,
                  std::string& error) {
  // Skips the program's name; argc must be at least 1, or the range would run backwards.
  const std::vector<std::string> args(argv + 1, argv + argc);
  cmdline::Problem problem;
  if (cmdline::Parse(MakeGrammar(catalogue), args, options, problem)) {
    // Help and version are not exempt here: --control-group without --control is an error even
    // next to --help.
    error = CombinationProblem(options);
    return error.empty();
  }
  // For an unknown option `why` holds the closest known name, if there is one, and not a reason,
  // so this kind gets its own wording. The other kinds are put into words by cmdline::ProblemText.
  error = problem.kind == cmdline::Problem::kUnknownOption
              ? "there is no option " + problem.argument +
                    (problem.why.empty() ? "" : "; did you mean --" + problem.why + "?")
              : cmdline::ProblemText(problem, "zv3sim");
  return false;
}

}  // namespace sim
