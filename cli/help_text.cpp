#include "cli/help_text.h"

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/firmware_option.h"

namespace {

// "  info    identity, ...": the commands' names in a column this wide.
constexpr size_t kCommandColumn = 10;

}  // namespace

std::string ExitHelp() {
  return "Exit status: " + std::to_string(kExitOk) + " done; " + std::to_string(kExitFailure) +
         " the transmitter did not answer, is not a ZV3,\n"
         "refused a request or did not read back as written, or no reading of a log\n"
         "succeeded; " +
         std::to_string(kExitUsage) + " a bad command line or firmware file (nothing sent); " +
         std::to_string(kExitNoPort) +
         "\n"
         "the port cannot be opened, or the MQTT broker refuses the login; " +
         std::to_string(kExitPartlyWritten) +
         " set\nfailed after part of its changes were written; " + std::to_string(kExitStopped) +
         " stopped by Ctrl-C.\n";
}

std::string JsonHelp() {
  return "a JSON object instead (ASCII, other characters as \\u\n"
         "escapes); a failure is {\"error\": ..., \"exit_code\": ...}";
}

std::string ProgramHelp() {
  std::string commands;
  for (const CommandRow& command : Commands()) {
    std::string name = std::string("  ") + command.name;
    name.append(name.size() < kCommandColumn ? kCommandColumn - name.size() : 1, ' ');
    commands += name + command.summary + "\n";
  }
  return "usage: zv3 COMMAND [OPTION]...\n"
         "Sets up and reads a ZV3 temperature transmitter on a serial line, as the\n"
         "window tool does, from the command line.\n"
         "\n"
         "Commands:\n" +
         commands +
         "\n"
         "zv3 COMMAND --help tells more; zv3 --version tells the version.\n"
         "\n"
         "Option of every command:\n" +
         FirmwareOptionHelp() + "\n" + ExitHelp();
}
