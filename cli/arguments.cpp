#include "cli/arguments.h"

#include <functional>
#include <set>

#include "cli/option_values.h"
#include "link/modbus_master.h"
#include "transmitter/register_map.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_names.h"

namespace {

constexpr uint64_t kMaxLogCount = UINT32_MAX;
constexpr uint64_t kMinScanWaitMs = 1;
constexpr uint64_t kMaxScanWaitMs = 1000;
constexpr uint64_t kMinTimeoutMs = 1;
constexpr uint64_t kMaxTimeoutMs = 60000;
constexpr uint64_t kMaxRetries = 10;

// Stores one option's value; false with `why` when it is out of bounds.
using Store = std::function<bool(const std::string& value, Arguments& arguments, std::string& why)>;

struct OptionRule {
  const char* name;  // without "--"
  bool takesValue;
  Store store;
};

// An option without a value that switches `field` of the command's options on.
template <typename Options>
OptionRule Flag(const char* name, Options Arguments::*options, bool Options::*field) {
  return {name, false, [options, field](const std::string&, Arguments& a, std::string&) {
            (a.*options).*field = true;
            return true;
          }};
}

// Stores the argument at `position` among those that are not options.
using Positional = std::function<bool(size_t position, const std::string& value,
                                      Arguments& arguments, std::string& why)>;

// The options that say how the transmitter is reached, for the command's
// own LinkOptions.
LinkOptions& LinkOf(Arguments& arguments) {
  switch (arguments.command) {
    case Command::kInfo: return arguments.info.link;
    case Command::kLog: return arguments.log.link;
    case Command::kRead: return arguments.read.link;
    case Command::kWrite: return arguments.write.link;
    default: return arguments.set.link;
  }
}

void AddLinkRules(std::vector<OptionRule>& rules) {
  rules.push_back({"port", true, [](const std::string& v, Arguments& a, std::string& why) {
                     return PortValue(v, LinkOf(a).port, why);
                   }});
  rules.push_back({"baud", true, [](const std::string& v, Arguments& a, std::string& why) {
                     return BaudIndexValue(v, LinkOf(a).comm.baudIndex, why);
                   }});
  rules.push_back({"parity", true, [](const std::string& v, Arguments& a, std::string& why) {
                     return ParityIndexValue(v, LinkOf(a).comm.parityIndex, why);
                   }});
  rules.push_back({"address", true, [](const std::string& v, Arguments& a, std::string& why) {
                     return AddressValue(v, LinkOf(a).comm.address, why);
                   }});
  rules.push_back({"timeout", true, [](const std::string& v, Arguments& a, std::string& why) {
                     uint64_t ms;
                     if (!WholeValue(v, kMinTimeoutMs, kMaxTimeoutMs, ms, why)) return false;
                     LinkOf(a).timeoutMs = uint32_t(ms);
                     return true;
                   }});
  rules.push_back({"retries", true, [](const std::string& v, Arguments& a, std::string& why) {
                     uint64_t count;
                     if (!WholeValue(v, 0, kMaxRetries, count, why)) return false;
                     LinkOf(a).retries = uint32_t(count);
                     return true;
                   }});
}

void AddSetRules(std::vector<OptionRule>& rules, const SensorCatalogue& catalogue) {
  rules.push_back(
      {"wiring", true, [](const std::string& v, Arguments& a, std::string& why) {
         uint64_t wires;
         if (!ParseWhole(v, kFewestWires, kFewestWires + zv3::kWiringCount - 1, wires)) {
           why = Quoted(v) + " is not a number of wires (2, 3 or 4)";
           return false;
         }
         a.set.wiring = uint16_t(wires - kFewestWires);
         return true;
       }});
  rules.push_back(
      {"sensor", true, [&catalogue](const std::string& v, Arguments& a, std::string& why) {
         a.set.sensor = FindSensorByName(catalogue, v);
         if (a.set.sensor != nullptr) return true;
         std::string names;
         catalogue.ForEach([&](const SensorType& type) {
           names += (names.empty() ? "" : ", ") + Quoted(type.Name());
         });
         why = Quoted(v) + " is not a sensor type of the catalogue (" + names + "; or " +
               SensorShortNames(catalogue) + ")";
         return false;
       }});
  rules.push_back({"filter", true, [](const std::string& v, Arguments& a, std::string& why) {
                     uint64_t seconds;
                     if (!WholeValue(v, 0, zv3::kMaxFilterSeconds, seconds, why)) return false;
                     a.set.filter = uint16_t(seconds);
                     return true;
                   }});
  rules.push_back({"new-address", true, [](const std::string& v, Arguments& a, std::string& why) {
                     uint8_t address;
                     if (!AddressValue(v, address, why)) return false;
                     a.set.newAddress = address;
                     return true;
                   }});
  rules.push_back({"new-baud", true, [](const std::string& v, Arguments& a, std::string& why) {
                     uint8_t index;
                     if (!BaudIndexValue(v, index, why)) return false;
                     a.set.newBaudIndex = index;
                     return true;
                   }});
  rules.push_back({"new-parity", true, [](const std::string& v, Arguments& a, std::string& why) {
                     uint8_t index;
                     if (!ParityIndexValue(v, index, why)) return false;
                     a.set.newParityIndex = index;
                     return true;
                   }});
  rules.push_back(Flag("restart", &Arguments::set, &SetOptions::restart));
  rules.push_back(Flag("dry-run", &Arguments::set, &SetOptions::dryRun));
  rules.push_back({"from", true, [](const std::string& v, Arguments& a, std::string& why) {
                     if (v.empty()) {
                       why = "the profile's file name is empty";
                       return false;
                     }
                     a.set.profile = v;
                     return true;
                   }});
  rules.push_back(Flag("with-comm", &Arguments::set, &SetOptions::withComm));
}

void AddLogRules(std::vector<OptionRule>& rules) {
  rules.push_back({"interval", true, [](const std::string& v, Arguments& a, std::string& why) {
                     return IntervalValue(v, a.log.intervalMs, why);
                   }});
  rules.push_back({"count", true, [](const std::string& v, Arguments& a, std::string& why) {
                     uint64_t count;
                     if (!WholeValue(v, 1, kMaxLogCount, count, why)) return false;
                     a.log.count = uint32_t(count);
                     return true;
                   }});
  for (const auto& [name, format] :
       {std::pair{"csv", LogFormat::kCsv}, std::pair{"jsonl", LogFormat::kJsonLines}}) {
    rules.push_back(
        {name, false, [format = format](const std::string&, Arguments& a, std::string& why) {
           if (a.log.format != LogFormat::kText) {
             why = "one format only: --csv or --jsonl";
             return false;
           }
           a.log.format = format;
           return true;
         }});
  }
}

void AddScanRules(std::vector<OptionRule>& rules) {
  rules.push_back({"port", true, [](const std::string& v, Arguments& a, std::string& why) {
                     return PortValue(v, a.scan.port, why);
                   }});
  rules.push_back({"baud", true, [](const std::string& v, Arguments& a, std::string& why) {
                     uint8_t index;
                     if (!BaudIndexValue(v, index, why)) return false;
                     a.scan.baudIndex = index;
                     return true;
                   }});
  rules.push_back({"parity", true, [](const std::string& v, Arguments& a, std::string& why) {
                     uint8_t index;
                     if (!ParityIndexValue(v, index, why)) return false;
                     a.scan.parityIndex = index;
                     return true;
                   }});
  rules.push_back(Flag("all", &Arguments::scan, &ScanOptions::all));
  rules.push_back(Flag("json", &Arguments::scan, &ScanOptions::json));
  rules.push_back({"wait", true, [](const std::string& v, Arguments& a, std::string& why) {
                     uint64_t ms;
                     if (!WholeValue(v, kMinScanWaitMs, kMaxScanWaitMs, ms, why)) return false;
                     a.scan.waitMs = uint32_t(ms);
                     return true;
                   }});
}

void AddReadRules(std::vector<OptionRule>& rules) {
  for (const auto& [name, kind] : {std::pair{"input", zv3::RegisterKind::kInput},
                                   std::pair{"holding", zv3::RegisterKind::kHolding}}) {
    rules.push_back(
        {name, false, [kind = kind](const std::string&, Arguments& a, std::string& why) {
           if (a.read.kind) {
             why = "one kind only: --input or --holding";
             return false;
           }
           a.read.kind = kind;
           return true;
         }});
  }
  rules.push_back(Flag("json", &Arguments::read, &ReadOptions::json));
}

bool ReadPositional(size_t position, const std::string& v, Arguments& a, std::string& why) {
  uint64_t number;
  if (position == 0) {
    if (!NumberValue(v, 0, UINT16_MAX, number, why)) return false;
    a.read.first = uint16_t(number);
    return true;
  }
  if (position == 1) {
    if (!NumberValue(v, 1, modbus::kMaxReadCount, number, why)) return false;
    a.read.count = uint16_t(number);
    return true;
  }
  why = "zv3 read takes a register and a count, no more";
  return false;
}

void AddWriteRules(std::vector<OptionRule>& rules) {
  rules.push_back(Flag("unlock", &Arguments::write, &WriteOptions::unlock));
}

bool WritePositional(size_t position, const std::string& v, Arguments& a, std::string& why) {
  uint64_t number;
  if (!NumberValue(v, 0, UINT16_MAX, number, why)) return false;
  if (position == 0) {
    a.write.first = uint16_t(number);
  } else if (a.write.values.size() < modbus::kMaxWriteCount) {
    a.write.values.push_back(uint16_t(number));
  } else {
    why = "at most " + std::to_string(modbus::kMaxWriteCount) + " values in one write";
    return false;
  }
  return true;
}

Positional PositionalOf(Command command) {
  switch (command) {
    case Command::kRead: return ReadPositional;
    case Command::kWrite: return WritePositional;
    default: return nullptr;
  }
}

std::vector<OptionRule> RulesOf(Command command, const SensorCatalogue& catalogue) {
  std::vector<OptionRule> rules;
  switch (command) {
    case Command::kInfo:
      AddLinkRules(rules);
      rules.push_back(Flag("json", &Arguments::info, &InfoOptions::json));
      break;
    case Command::kSet:
      AddLinkRules(rules);
      AddSetRules(rules, catalogue);
      break;
    case Command::kLog:
      AddLinkRules(rules);
      AddLogRules(rules);
      break;
    case Command::kScan: AddScanRules(rules); break;
    case Command::kRead:
      AddLinkRules(rules);
      AddReadRules(rules);
      break;
    case Command::kWrite:
      AddLinkRules(rules);
      AddWriteRules(rules);
      break;
    case Command::kNone: break;
  }
  return rules;
}

struct CommandName {
  const char* name;
  Command command;
};

constexpr CommandName kCommands[] = {
    {"info", Command::kInfo}, {"set", Command::kSet},   {"log", Command::kLog},
    {"scan", Command::kScan}, {"read", Command::kRead}, {"write", Command::kWrite},
};

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

bool CheckRead(const ReadOptions& read, std::string& error) {
  if (!read.kind) {
    error = "give --input or --holding: which kind of register to read";
  } else if (!read.first) {
    error = "give the register to read, and how many from it (1 when left out)";
  } else if (uint32_t(*read.first) + read.count - 1 > UINT16_MAX) {
    error = "the registers read end past 65535";
  } else {
    return true;
  }
  return false;
}

bool CheckWrite(const WriteOptions& write, std::string& error) {
  if (!write.first || write.values.empty()) {
    error = "give the register to write and its value (or values, one a register from it)";
    return false;
  }
  if (uint32_t(*write.first) + write.values.size() - 1 > UINT16_MAX) {
    error = "the registers written end past 65535";
    return false;
  }
  // Refused here rather than by the transmitter, with what would do.
  for (uint32_t reg = *write.first; reg < *write.first + write.values.size(); ++reg) {
    if (!write.unlock && zv3::InBlocks(zv3::kGuardedBlocks, reg)) {
      error = "register " + std::to_string(reg) +
              " is guarded: the transmitter takes it only right after the unlock; give "
              "--unlock to send the unlock first";
      return false;
    }
  }
  return true;
}

// What a command needs beyond single options.
bool CheckComplete(const Arguments& arguments, const std::string& portName, std::string& error) {
  if (portName.empty()) {
    error = "--port is required";
    return false;
  }
  const SetOptions& set = arguments.set;
  if (arguments.command == Command::kSet && set.withComm && set.profile.empty()) {
    error = "--with-comm takes the communication settings of a profile: give --from";
    return false;
  }
  if (arguments.command == Command::kSet && !set.ChangesAnything() && set.profile.empty()) {
    error =
        "nothing to set: give --wiring, --sensor, --filter, --new-address, --new-baud, "
        "--new-parity, --restart or --from";
    return false;
  }
  if (arguments.command == Command::kRead) return CheckRead(arguments.read, error);
  if (arguments.command == Command::kWrite) return CheckWrite(arguments.write, error);
  return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, const SensorCatalogue& catalogue,
                    Arguments& arguments, std::string& error) {
  arguments = Arguments();
  if (args.empty()) {
    error = "no command given: info, set, log, scan, read or write (see zv3 --help)";
    return false;
  }
  if (IsHelp(args[0])) {
    arguments.help = true;
    return true;
  }
  if (args[0] == "--version") {
    arguments.version = true;
    return true;
  }
  for (const CommandName& entry : kCommands) {
    if (args[0] == entry.name) arguments.command = entry.command;
  }
  if (arguments.command == Command::kNone) {
    error =
        "unknown command \"" + args[0] + "\": info, set, log, scan, read or write (see zv3 --help)";
    return false;
  }
  const std::string command = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    if (IsHelp(args[i])) {
      arguments.help = true;
      return true;
    }
  }

  const std::vector<OptionRule> rules = RulesOf(arguments.command, catalogue);
  const Positional positional = PositionalOf(arguments.command);
  size_t positionals = 0;
  std::set<std::string> given;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.compare(0, 2, "--") != 0) {
      std::string why;
      if (!positional) {
        error = "unexpected argument \"" + arg + "\" (see zv3 " + command + " --help)";
        return false;
      }
      if (!positional(positionals++, arg, arguments, why)) {
        error = why + " (see zv3 " + command + " --help)";
        return false;
      }
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    const OptionRule* rule = nullptr;
    for (const OptionRule& candidate : rules) {
      if (name == candidate.name) rule = &candidate;
    }
    if (rule == nullptr) {
      error = "zv3 " + command + " has no option --" + name + " (see zv3 " + command + " --help)";
      return false;
    }
    if (!given.insert(name).second) {
      error = "--" + name + " is given twice";
      return false;
    }
    std::string value;
    if (rule->takesValue) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        error = "--" + name + " needs a value";
        return false;
      }
    } else if (equals != std::string::npos) {
      error = "--" + name + " takes no value";
      return false;
    }
    std::string why;
    if (!rule->store(value, arguments, why)) {
      error = "--" + name + ": " + why;
      return false;
    }
  }
  const std::string& port =
      arguments.command == Command::kScan ? arguments.scan.port : LinkOf(arguments).port;
  return CheckComplete(arguments, port, error);
}
