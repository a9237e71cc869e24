// zv3: the command-line companion of the window tool. See zv3 --help.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/firmware_option.h"
#include "cli/help_text.h"
#include "cli/profile.h"
#include "transmitter/sensor_catalogue.h"
#include "version.h"

namespace {

// A profile's settings into `set`, before anything is sent.
bool LoadProfile(SetOptions& set, const SensorCatalogue& catalogue, std::string& error) {
  std::ifstream file(set.profile, std::ios::binary);
  if (!file) {
    error = "cannot read the profile " + set.profile;
    return false;
  }
  const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!ApplyProfile(json, catalogue, set, error)) {
    error = set.profile + ": " + error;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const SensorCatalogue catalogue;
  std::vector<std::string> args(argv + 1, argv + argc);
  Arguments arguments;
  std::string error;
  std::optional<std::string> firmwareFile;
  if (!TakeFirmwareOption(args, firmwareFile, error) ||
      !ParseArguments(args, catalogue, arguments, error) ||
      (!arguments.set.profile.empty() && !LoadProfile(arguments.set, catalogue, error))) {
    PrintError(error);
    return kExitUsage;
  }
  if (arguments.version) {
    PrintOut(std::string("zv3 ") + kVersion + "\n");
    return kExitOk;
  }
  if (arguments.help) {
    PrintOut(HelpText(arguments.command, catalogue));
    return kExitOk;
  }
  if (!UseFirmwareFile(firmwareFile, error)) {
    PrintError(error);
    return kExitUsage;
  }
  switch (arguments.command) {
    case Command::kInfo: return RunInfo(arguments.info, catalogue);
    case Command::kSet: return RunSet(arguments.set, catalogue);
    case Command::kLog: return RunLog(arguments.log);
    case Command::kScan: return RunScan(arguments.scan);
    case Command::kRead: return RunRead(arguments.read);
    case Command::kWrite: return RunWrite(arguments.write);
    case Command::kNone: break;
  }
  return kExitUsage;
}
