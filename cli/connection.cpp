#include "cli/connection.h"

#include <chrono>

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/failure_text.h"
#include "cli/value_text.h"
#include "transmitter/transmitter_steps.h"

namespace {

void Configure(Transmitter& transmitter, const CommSettings& comm) {
  transmitter.Configure(BaudRateTable[comm.baudIndex], comm.parityIndex, comm.address);
}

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

}  // namespace

Connection Connect(Transmitter& transmitter, const LinkOptions& link) {
  if (!transmitter.Open(link.port.c_str())) {
    return {ConnectOutcome::kNoPort, "", transmitter.PortState(), {}};
  }
  Configure(transmitter, link.comm);
  return Identify(transmitter);
}

std::string OpenError(const std::string& port, const PortError& error) {
  return "cannot open the port " + port + ": " + PortErrorText(error);
}

std::string RequestError(const std::string& request, const RequestFailure& failure) {
  if (failure.kind == RequestFailure::kNoAnswer) return "no answer to " + request;
  return request + " failed: " + RequestFailureText(failure);
}

std::string ConnectError(const Connection& connection, const LinkOptions& link) {
  const std::string where = CommText(link.comm.baudIndex, link.comm.parityIndex, link.comm.address);
  switch (connection.outcome) {
    case ConnectOutcome::kConnected: break;
    case ConnectOutcome::kNoPort: return OpenError(link.port, connection.portError);
    case ConnectOutcome::kNoAnswer:
      // Only silence may mean another rate, parity or address.
      if (connection.failure.kind == RequestFailure::kNoAnswer) {
        return "no answer on " + link.port + " at " + where + " (zv3 scan finds a transmitter)";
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
    case ConnectOutcome::kNoPort: return kExitNoPort;
    case ConnectOutcome::kNoAnswer:
    case ConnectOutcome::kNotZv3: break;
  }
  return kExitFailure;
}

Connection AwaitAnswer(Transmitter& transmitter, const CommSettings& comm) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kRestartAnswerBudgetMs);
  Configure(transmitter, comm);
  // Each silent try waits out the master's read time-out.
  for (;;) {
    const Connection connection = Identify(transmitter);
    const bool gone = connection.failure.kind == RequestFailure::kPortGone;
    if (connection.outcome != ConnectOutcome::kNoAnswer || gone || Clock::now() >= end) {
      return connection;
    }
  }
}

void PrintError(const std::string& message) { PrintErr("zv3: " + message + "\n"); }
