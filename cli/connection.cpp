#include "cli/connection.h"

#include <chrono>

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/value_text.h"
#include "transmitter/transmitter_steps.h"

namespace {

void Configure(Transmitter& transmitter, const CommSettings& comm) {
  transmitter.Configure(BaudRateTable[comm.baudIndex], comm.parityIndex, comm.address);
}

Connection Identify(const char* identity) {
  if (identity == nullptr) return {ConnectOutcome::kNoAnswer, ""};
  return {IsZv3(identity) ? ConnectOutcome::kConnected : ConnectOutcome::kNotZv3,
          IdentityText(identity)};
}

}  // namespace

Connection Connect(Transmitter& transmitter, const LinkOptions& link) {
  if (!transmitter.Open(link.port.c_str())) return {ConnectOutcome::kNoPort, ""};
  Configure(transmitter, link.comm);
  return Identify(transmitter.ReadIdentity());
}

std::string ConnectError(const Connection& connection, const LinkOptions& link) {
  const std::string where = CommText(link.comm.baudIndex, link.comm.parityIndex, link.comm.address);
  switch (connection.outcome) {
    case ConnectOutcome::kConnected: break;
    case ConnectOutcome::kNoPort: return "cannot open the port " + link.port;
    case ConnectOutcome::kNoAnswer:
      return "no answer on " + link.port + " at " + where + " (zv3 scan finds a transmitter)";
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
    const char* identity = transmitter.ReadIdentity();
    if (identity != nullptr || Clock::now() >= end) return Identify(identity);
  }
}

void PrintError(const std::string& message) { PrintErr("zv3: " + message + "\n"); }
