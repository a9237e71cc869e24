// bash_completion OUTPUT: writes zv3's bash completion script, made from
// the command table: the commands, each command's options and the values
// that some of them take (sensor short names, parities, rates, RTS modes,
// ports, files). A new command, option or sensor is in the script at the
// next build.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/firmware_option.h"
#include "cli/link_options.h"
#include "link/line_address.h"
#include "transmitter/comm_names.h"
#include "transmitter/comm_settings.h"
#include "transmitter/sensor_catalogue.h"

namespace {

using Words = std::vector<std::string>;

Words SensorNames(const SensorCatalogue& catalogue) {
  Words names;
  catalogue.ForEach([&](const SensorType& type) { names.push_back(type.ShortName()); });
  return names;
}

Words Parities(const SensorCatalogue&) {
  Words names;
  for (uint8_t index = 0; std::string(ParityKeyword(index)) != "?"; ++index)
    names.push_back(ParityKeyword(index));
  return names;
}

Words Rates(const SensorCatalogue&) {
  Words rates;
  for (uint32_t rate : BaudRateTable)
    rates.push_back(std::to_string(rate));
  return rates;
}

Words RtsModes(const SensorCatalogue&) {
  Words modes;
  for (uint8_t mode = 0; *RtsKeyword(RtsMode(mode)) != '\0'; ++mode)
    modes.push_back(RtsKeyword(RtsMode(mode)));
  return modes;
}

// The options whose values are words of a table, by name.
struct ValueWords {
  const char* option;
  Words (*words)(const SensorCatalogue& catalogue);
};
constexpr ValueWords kValueWords[] = {
    {"sensor", SensorNames}, {"parity", Parities}, {"new-parity", Parities},
    {"baud", Rates},         {"new-baud", Rates},  {"rts", RtsModes},
};
// The option whose value is a serial port, completed from the devices.
constexpr char kPortOption[] = "port";
// An option whose value's name says this takes a file.
constexpr char kFileValue[] = "FILE";
// The commands whose arguments that are not options are files (logs).
constexpr const char* kCommandsOfFiles[] = {"plot"};

bool TakesFiles(const CommandRow& command) {
  for (const char* name : kCommandsOfFiles) {
    if (command.name == std::string(name)) return true;
  }
  return false;
}

std::string Joined(const Words& words) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : " ") + word;
  return text;
}

// The words of a value named "2|3|4" or "hour|day"; none for another.
Words Choices(const std::string& valueName) {
  Words choices;
  if (valueName.find('|') == std::string::npos) return choices;
  size_t at = 0;
  for (size_t bar; (bar = valueName.find('|', at)) != std::string::npos; at = bar + 1)
    choices.push_back(valueName.substr(at, bar - at));
  choices.push_back(valueName.substr(at));
  return choices;
}

// What the script does after `rule`'s option: offer words, files, ports,
// or nothing (a number or a name of the user's own).
std::string ValueAction(const cmdline::RuleBase& rule, const SensorCatalogue& catalogue) {
  // The serial devices, and how a line behind the network begins, which
  // the user goes on typing.
  if (rule.name == kPortOption) {
    return "_zv3_reply \"$(_zv3_ports) " + Joined(NetworkLineSchemes()) +
           "\"; [[ ${COMPREPLY[0]} == *:// ]] && compopt -o nospace 2>/dev/null";
  }
  for (const ValueWords& values : kValueWords) {
    if (rule.name == values.option) return "_zv3_reply \"" + Joined(values.words(catalogue)) + "\"";
  }
  if (rule.valueName.find(kFileValue) != std::string::npos) return "_zv3_files";
  const Words choices = Choices(rule.valueName);
  if (!choices.empty()) return "_zv3_reply \"" + Joined(choices) + "\"";
  return ":";
}

// "--firmware FILE", which every command takes, from the first word of its help.
cmdline::RuleBase FirmwareRule() {
  const std::string help = FirmwareOptionHelp();
  const size_t name = help.find("--") + 2;
  const size_t space = help.find(' ', name);
  cmdline::RuleBase rule;
  rule.name = help.substr(name, space - name);
  rule.valueName = kFileValue;
  return rule;
}

std::string CommandCase(const CommandRow& command, const SensorCatalogue& catalogue) {
  std::vector<cmdline::RuleBase> rules = command.rules(catalogue);
  rules.push_back(FirmwareRule());
  Words options;
  std::string values;
  for (const cmdline::RuleBase& rule : rules) {
    if (!rule.refusal.empty()) continue;
    options.push_back("--" + rule.name);
    if (rule.letter != 0) options.push_back(std::string("-") + rule.letter);
    if (rule.valueName.empty()) continue;
    std::string names = "--" + rule.name;
    if (rule.letter != 0) names += std::string("|-") + rule.letter;
    values += "        " + names + ") " + ValueAction(rule, catalogue) + "; return ;;\n";
  }
  options.push_back("--help");
  const std::string reply = "_zv3_reply \"" + Joined(options) + "\"";
  // Past the options' values: a command's files, or its options.
  const std::string rest =
      TakesFiles(command) ? "if [[ $cur == -* ]]; then " + reply + "; else _zv3_files; fi" : reply;
  return std::string("    ") + command.name +
         ")\n"
         "      case $prev in\n" +
         values +
         "      esac\n"
         "      " +
         rest + " ;;\n";
}

std::string Script() {
  const SensorCatalogue catalogue;
  Words names;
  std::string cases;
  for (const CommandRow& command : Commands()) {
    names.push_back(command.name);
    cases += CommandCase(command, catalogue);
  }
  return "# bash completion for zv3, made from its command table at build time.\n"
         "\n"
         "_zv3_ports() {\n"
         "  local port\n"
         "  for port in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do\n"
         "    [ -e \"$port\" ] && printf '%s\\n' \"$port\"\n"
         "  done\n"
         "}\n"
         "_zv3_reply() {\n"
         "  COMPREPLY=($(compgen -W \"$1\" -- \"$cur\"))\n"
         "}\n"
         "_zv3_files() {\n"
         "  local IFS=$'\\n'\n"
         "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  compopt -o filenames 2>/dev/null\n"
         "}\n"
         "_zv3() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  COMPREPLY=()\n"
         "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
         "    _zv3_reply \"" +
         Joined(names) +
         " --help --version\"\n"
         "    return\n"
         "  fi\n"
         "  case ${COMP_WORDS[1]} in\n" +
         cases +
         "  esac\n"
         "}\n"
         "complete -F _zv3 zv3\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bash_completion OUTPUT\n");
    return 2;
  }
  FILE* file = std::fopen(argv[1], "w");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string script = Script();
  const bool written = std::fputs(script.c_str(), file) >= 0;
  return std::fclose(file) == 0 && written ? 0 : 1;
}
