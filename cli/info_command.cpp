#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/info_report.h"

int RunInfo(const InfoOptions& options, const SensorCatalogue& catalogue) {
  Transmitter transmitter;
  const Connection connection = Connect(transmitter, options.link);
  if (connection.outcome != ConnectOutcome::kConnected) {
    return FailToConnect(connection, options.link, options.json);
  }
  const ReadBackValues values = ReadBack(transmitter, catalogue);
  const InfoSubject subject = {options.link.port, connection.identity, options.link.comm};
  std::string error;
  const std::vector<std::string> missing = NotRead(values);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing)
      names += (names.empty() ? "" : ", ") + name;
    error = RequestError("the read of " + names, values.failure.value_or(RequestFailure()));
  }
  const int status = error.empty() ? kExitOk : kExitFailure;
  PrintOut(options.json ? InfoJson(subject, values, error, status) : InfoText(subject, values));
  if (!error.empty()) PrintError(error);
  return status;
}
