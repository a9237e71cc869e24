/*
 * Takes the info command from its options to its exit status. A run connects, reads the values
 * back, asks the report which of them failed, and prints the report as text or JSON. A failed read
 * does not stop the report: the values that were read are still printed, and the error and the
 * failure status follow.
 */
#include "cli/info_command.h"

#include "cli/connection.h"
#include "cli/exit_codes.h"
#include "cli/help_text.h"
#include "cli/info_report.h"
#include "platform/console.h"
#include "readings/value_text.h"
#include "texts/list_text.h"
#include "texts/ui_texts.h"

cmdline::Rules<InfoOptions> InfoRules(const SensorCatalogue&) {
  cmdline::Rules<InfoOptions> rules = LinkRulesOf<InfoOptions>();
  rules.push_back(cmdline::Switch("json", &InfoOptions::json,
                                  JsonHelp() +
                                      ".\n"
                                      "It carries numbers beside the names (wires,\n"
                                      "sensor_code, parity_letter), null for a value not read\n"
                                      "or out of range, and a flag for a measured value\n"
                                      "without a number (missed, fault, nan)"));
  return rules;
}

std::string InfoHelp(const SensorCatalogue& catalogue) {
  // The rules that parse the command line also make the usage line and the option list, and the
  // quoted value texts come from the constants the report uses, so the help stays in step with
  // both.
  return CommandUsage("info", InfoRules(catalogue)) +
         "Connects as the window tool does (the device must report itself as ZV3) and\n"
         "prints its identity, firmware version, serial number, communication settings,\n"
         "wiring, sensor type (\"" +
         std::string(kCustomTableText) +
         "\" when its code and table match none),\n"
         "filter and one measurement, in the window tool's texts: \"" +
         ui::kResistanceFault + "\" for a\nsensor fault, \"" + ui::kTemperatureFault +
         "\" for an invalid temperature. A communication setting\n"
         "stored for the next restart says so, with the one it was reached at. A value\n"
         "whose read failed shows \"" +
         kNotReadText + "\" and makes the exit status " + std::to_string(kExitFailure) +
         ". Nothing is\n"
         "written. The JSON report is a profile for zv3 set --from.\n"
         "\n" +
         OptionsHelp(InfoRules(catalogue)) + "\n" + ExitHelp();
}

int RunInfo(const InfoOptions& options, const SensorCatalogue& catalogue) {
  Transmitter transmitter;
  const Connection connection = Connect(transmitter, options.link);
  // Without a connection there is nothing to report, so the outcome of FailToConnect becomes the
  // exit status.
  if (connection.outcome != ConnectOutcome::kConnected) {
    return FailToConnect(connection, options.link, options.json);
  }
  const ReadBackValues values = ReadBack(transmitter, catalogue);
  const InfoSubject subject = {options.link.port, connection.identity, options.link.comm,
                               transmitter.KeepsLineSettings(), &catalogue};
  std::string error;
  // Only failed reads count here. A register value that was read but is out of range shows as
  // invalid and leaves the status at kExitOk.
  const std::vector<std::string> missing = NotRead(values);
  if (!missing.empty()) {
    // A default RequestFailure stands in when the read-back recorded no cause, so that the message
    // can still name the missing values.
    error = RequestError("the read of " + ListText(missing),
                         values.failure.value_or(RequestFailure()), options.link.line.kind);
  }
  const int status = error.empty() ? kExitOk : kExitFailure;
  // InfoText takes no error, so in text form only PrintError tells it; the JSON report carries it
  // as well.
  PrintOut(options.json ? InfoJson(subject, values, error, status) : InfoText(subject, values));
  if (!error.empty()) PrintError(error);
  return status;
}
