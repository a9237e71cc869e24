#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/info_report.h"

int RunInfo(const InfoOptions& options, const SensorCatalogue& catalogue) {
  Transmitter transmitter;
  const Connection connection = Connect(transmitter, options.link);
  if (connection.outcome != ConnectOutcome::kConnected) {
    PrintError(ConnectError(connection, options.link));
    return ExitStatusOf(connection.outcome);
  }
  const ReadBackValues values = ReadBack(transmitter, catalogue);
  const InfoSubject subject = {options.link.port, connection.identity};
  PrintOut(options.json ? InfoJson(subject, values) : InfoText(subject, values));

  const std::vector<std::string> missing = NotRead(values);
  if (missing.empty()) return kExitOk;
  std::string names;
  for (const std::string& name : missing)
    names += (names.empty() ? "" : ", ") + name;
  PrintError(RequestError("the read of " + names, values.failure.value_or(RequestFailure())));
  return kExitFailure;
}
