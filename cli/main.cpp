// zv3: the command-line companion of the window tool. See zv3 --help.
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/connection.h"
#include "cli/exit_codes.h"
#include "cli/firmware_option.h"
#include "cli/help_text.h"
#include "platform/console.h"
#include "platform/program_arguments.h"
#include "platform/stop_request.h"
#include "transmitter/sensor_catalogue.h"
#include "version.h"

// Order matters here: each step leaves the next one something it relies on, and error belongs to
// whichever step failed first.
int main(int argc, char** argv) {
  AllowStopRequests();
  const SensorCatalogue catalogue;
  std::vector<std::string> args = ProgramArguments(argc, argv);
  Arguments arguments;
  std::string error;
  std::optional<std::string> firmwareFile;
  // The || stops at the first failure. TakeFirmwareOption works on args before ParseArguments sees
  // them.
  if (!TakeFirmwareOption(args, firmwareFile, error) ||
      !ParseArguments(args, catalogue, arguments, error)) {
    PrintError(error);
    return kExitUsage;
  }
  if (arguments.version) {
    PrintOut(std::string("zv3 ") + kVersion + "\n");
    return kExitOk;
  }
  if (arguments.help) {
    PrintOut(arguments.command ? arguments.command->help(catalogue) : ProgramHelp());
    return kExitOk;
  }
  // Comes after --version and --help, so both still answer when the firmware file would be
  // refused.
  if (!UseFirmwareFile(firmwareFile, error)) {
    PrintError(error);
    return kExitUsage;
  }
  // Dereferenced without a test, unlike in the help branch: by here the parse must have set a
  // command.
  return arguments.command->run(arguments.options, catalogue);
}
