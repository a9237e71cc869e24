#include "cli/connection.h"

#include <chrono>

#include "cli/exit_codes.h"
#include "platform/console.h"
#include "readings/failure_text.h"
#include "readings/json_writer.h"
#include "readings/value_text.h"
#include "transmitter/transmitter_steps.h"

namespace {

// "the request for register 32 (function 4)".
std::string RequestText(const RequestFailure& failure) {
  return "the request for register " + std::to_string(failure.reg) + " (function " +
         std::to_string(failure.function) + ")";
}

}  // namespace

Connection Identify(Transmitter& transmitter) {
  const char* identity = transmitter.ReadIdentity();
  Connection connection = {ConnectOutcome::kNoAnswer, "", {}, {}};
  if (identity == nullptr) {
    connection.failure = transmitter.LastFailure();
  } else {
    connection.outcome = IsZv3(identity) ? ConnectOutcome::kConnected : ConnectOutcome::kNotZv3;
    connection.identity = IdentityText(identity);
  }
  return connection;
}

bool IsSilence(const Connection& connection) {
  return connection.outcome == ConnectOutcome::kNoAnswer &&
         connection.failure.kind == RequestFailure::kNoAnswer;
}

Connection Connect(Transmitter& transmitter, const LinkOptions& link) {
  if (!transmitter.Open(link.port.c_str())) {
    return {ConnectOutcome::kNoPort, "", transmitter.PortState(), {}};
  }
  if (!ConfigureLink(transmitter, link)) {
    return {ConnectOutcome::kNoPort, "", transmitter.PortState(), {}};
  }
  return Identify(transmitter);
}

bool ConfigureLink(Transmitter& transmitter, const LinkOptions& link) {
  return ConfigureLink(transmitter, link, link.comm);
}

bool ConfigureLink(Transmitter& transmitter, const LinkOptions& link, const CommSettings& comm) {
  const uint32_t rate = BaudRateTable[comm.baudIndex];
  LineTimeouts timeouts = ModbusMaster::TimeoutsFor(rate);
  if (link.timeoutMs) timeouts.readConstantMs = *link.timeoutMs;
  transmitter.SetRts(link.rts);
  const bool taken = transmitter.Configure(rate, comm.parityIndex, comm.address, timeouts);
  transmitter.SetEcho(link.echo);
  const uint32_t retries = link.retries;
  transmitter.SetRetries(retries, [retries](const RequestFailure& failure, uint32_t retry) {
    PrintError("retry " + std::to_string(retry) + " of " + std::to_string(retries) + " of " +
               RequestText(failure) + ": " + RequestFailureText(failure));
  });
  return taken;
}

std::string OpenError(const std::string& port, const PortError& error) {
  if (IsSetUpError(error)) return PortErrorText(error);
  return "cannot open the port " + port + ": " + PortErrorText(error) +
         (error.kind == PortError::kNotFound ? NotFoundHint(port) : "");
}

std::string RequestError(const std::string& request, const RequestFailure& failure) {
  if (failure.kind == RequestFailure::kNoAnswer) return "no answer to " + request;
  return request + " failed: " + RequestFailureText(failure);
}

std::string ConnectError(const Connection& connection, const LinkOptions& link) {
  const std::string where = CommText(link.comm.baudIndex, link.comm.parityIndex, link.comm.address);
  switch (connection.outcome) {
    case ConnectOutcome::kConnected: break;
    case ConnectOutcome::kNoPort:
      // Not every driver can switch RTS by itself.
      if (connection.portError.kind == PortError::kSettingsRefused && link.rts == RtsMode::kSend) {
        return OpenError(link.port, connection.portError) + " (with --rts send; try --rts on)";
      }
      return OpenError(link.port, connection.portError);
    case ConnectOutcome::kNoAnswer:
      // Only silence may mean another rate, parity or address.
      if (IsSilence(connection)) {
        return "no answer on " + link.port + " at " + where + " (zv3 scan finds a transmitter)";
      }
      if (connection.failure.kind == RequestFailure::kLineBusy) {
        return "nothing sent on " + link.port + " at " + where + ": " +
               RequestFailureText(connection.failure);
      }
      return "no valid answer on " + link.port + " at " + where + ": " +
             RequestFailureText(connection.failure);
    case ConnectOutcome::kNotZv3:
      return "not a ZV3: the device on " + link.port + " at " + where + " reports \"" +
             connection.identity + "\"";
  }
  return "";
}

int ExitStatusOf(ConnectOutcome outcome) {
  switch (outcome) {
    case ConnectOutcome::kConnected: return kExitOk;
    case ConnectOutcome::kNoPort: return kExitNoConnection;
    case ConnectOutcome::kNoAnswer:
    case ConnectOutcome::kNotZv3: break;
  }
  return kExitFailure;
}

Connection AwaitAnswer(Transmitter& transmitter, const LinkOptions& link,
                       const CommSettings& comm) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kRestartAnswerBudgetMs);
  // The tries are retries enough: no more of them, and none told.
  LinkOptions once = link;
  once.retries = 0;
  ConfigureLink(transmitter, once, comm);
  // Each silent try waits out the master's read time-out.
  for (;;) {
    const Connection connection = Identify(transmitter);
    // Neither a device that has gone nor settings the port refused will answer.
    const bool hopeless = connection.failure.kind == RequestFailure::kPortGone ||
                          connection.failure.kind == RequestFailure::kNotSetUp;
    if (connection.outcome != ConnectOutcome::kNoAnswer || hopeless || Clock::now() >= end) {
      ConfigureLink(transmitter, link, comm);
      return connection;
    }
  }
}

void PrintError(const std::string& message) { PrintErr("zv3: " + message + "\n"); }

int Fail(const std::string& message, int status, bool json) {
  PrintError(message);
  if (json) {
    JsonObject error;
    error.String("error", message).Int("exit_code", status);
    PrintOut(error.Text());
  }
  return status;
}

int FailToConnect(const Connection& connection, const LinkOptions& link, bool json) {
  return Fail(ConnectError(connection, link), ExitStatusOf(connection.outcome), json);
}
