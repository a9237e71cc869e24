// zv3: the command-line companion of the window tool. See zv3 --help.
#include <cstdio>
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
  // Not a stream: iostreams would double the size of the program.
  std::FILE* file = std::fopen(set.profile.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read the profile " + set.profile;
    return false;
  }
  std::string json;
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    json.append(chunk, got);
  std::fclose(file);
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
