/*
 * Opens the line to a transmitter, sets it up, reads the identity, and turns what went wrong into
 * a sentence and an exit status. Connect runs OpenLink, ConfigureLink and Identify in that order
 * and returns at the first that fails, so a Connection's outcome says which of its other fields to
 * read. ConnectError and ExitStatusOf both work from that outcome, and FailToConnect joins them
 * for a command. AwaitAnswer uses ConfigureLink and Identify again on a line that is already open.
 */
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
  // Stands as it is when no identity is read; otherwise the outcome is replaced below. The
  // identity text is kept for a foreign device too, since ConnectError quotes it.
  Connection connection = {ConnectOutcome::kNoAnswer, "", {}, {}};
  if (identity == nullptr) {
    connection.failure = transmitter.LastFailure();
  } else {
    connection.outcome = IsZv3(identity) ? ConnectOutcome::kConnected : ConnectOutcome::kNotZv3;
    connection.identity = IdentityText(identity);
  }
  return connection;
}

// The outcome kNoAnswer is wider than silence: Identify also gives it for a reply with a CRC error
// or one that broke off. Unanswered separates these, so that only real silence leads to the advice
// to scan.
bool IsSilence(const Connection& connection) {
  return connection.outcome == ConnectOutcome::kNoAnswer && Unanswered(connection.failure);
}

bool OpenLink(Transmitter& transmitter, const LinkOptions& link) {
  // Set before Open, because the allowance has to be in place when a network connection is made.
  NetworkOptions network;
  network.replyAllowanceMs = link.netTimeoutMs;
  transmitter.SetNetworkOptions(network);
  return transmitter.Open(link.line);
}

Connection Connect(Transmitter& transmitter, const LinkOptions& link) {
  if (!OpenLink(transmitter, link)) {
    return {ConnectOutcome::kNoPort, "", transmitter.PortState(), {}};
  }
  if (!ConfigureLink(transmitter, link)) {
    // The port did open here, yet the outcome is kNoPort as above; OpenError tells the two apart
    // by the PortError, through IsSetUpError.
    return {ConnectOutcome::kNoPort, "", transmitter.PortState(), {}};
  }
  return Identify(transmitter);
}

bool ConfigureLink(Transmitter& transmitter, const LinkOptions& link) {
  return ConfigureLink(transmitter, link, link.comm);
}

// Rate, parity and address come from `comm`, everything else from `link`. The caller must pass a
// baudIndex that lies within BaudRateTable. Echo and retries are set even when the port refuses
// the settings, and the refusal is returned at the end.
bool ConfigureLink(Transmitter& transmitter, const LinkOptions& link, const CommSettings& comm) {
  const uint32_t rate = BaudRateTable[comm.baudIndex];
  LineTimeouts timeouts = ModbusMaster::TimeoutsFor(rate);
  // Replaces the constant part of the read time-out only; the other time-outs stay as derived from
  // the rate.
  if (link.timeoutMs) timeouts.readConstantMs = *link.timeoutMs;
  transmitter.SetRts(link.rts);
  const bool taken = transmitter.Configure(rate, comm.parityIndex, comm.address, timeouts);
  transmitter.SetEcho(link.echo);
  // Copied, because the callback runs during later requests, when `link` may be gone: AwaitAnswer
  // passes a local copy.
  const uint32_t retries = link.retries;
  const LineKind kind = link.line.kind;
  transmitter.SetRetries(retries, [retries, kind](const RequestFailure& failure, uint32_t retry) {
    PrintError("retry " + std::to_string(retry) + " of " + std::to_string(retries) + " of " +
               RequestText(failure) + ": " + RequestFailureText(failure, kind));
  });
  return taken;
}

std::string OpenError(const LinkOptions& link, const PortError& error) {
  // Comes first, since a port that refused its settings has been opened and "cannot open" would be
  // untrue.
  if (IsSetUpError(error)) return PortErrorText(error);
  if (IsNetworkLine(link.line.kind))
    return "cannot connect to " + link.port + ": " + PortErrorText(error);
  return "cannot open the port " + link.port + ": " + PortErrorText(error) +
         (error.kind == PortError::kNotFound ? NotFoundHint(link.port) : "");
}

std::string RequestError(const std::string& request, const RequestFailure& failure, LineKind kind) {
  // Tested before Unanswered, which holds for this kind as well: the other way round the text
  // would read "no answer to X: no answer".
  if (failure.kind == RequestFailure::kNoAnswer) return "no answer to " + request;
  // A gateway's word for silence, told as it says it.
  if (Unanswered(failure)) return "no answer to " + request + ": " + RequestFailureText(failure);
  return request + " failed: " + RequestFailureText(failure, kind);
}

// Of the network lines only Modbus TCP is told by its unit alone; the others are still told with
// rate and parity.
std::string WhereOn(const LinkOptions& link, const CommSettings& comm) {
  // A gateway sets its line's rate and parity itself.
  if (link.line.kind == LineKind::kModbusTcp) return "unit " + std::to_string(comm.address);
  return CommText(comm.baudIndex, comm.parityIndex, comm.address);
}

std::string ConnectError(const Connection& connection, const LinkOptions& link) {
  const std::string where = WhereOn(link, link.comm);
  switch (connection.outcome) {
    case ConnectOutcome::kConnected: break;
    case ConnectOutcome::kNoPort:
      // Not every driver can switch RTS by itself.
      if (connection.portError.kind == PortError::kSettingsRefused &&
          link.rts == RtsMode::kToggle) {
        return OpenError(link, connection.portError) + " (with --rts toggle; try --rts send)";
      }
      return OpenError(link, connection.portError);
    case ConnectOutcome::kNoAnswer:
      // Only silence may mean another rate, parity or address.
      if (IsSilence(connection)) {
        // Plain silence has no reason to add; a gateway's report is appended, so that the user
        // sees that the gateway itself was reached.
        const std::string gateway = connection.failure.kind == RequestFailure::kNoAnswer
                                        ? ""
                                        : ": " + RequestFailureText(connection.failure);
        return "no answer on " + link.port + " at " + where + gateway +
               " (zv3 scan finds a transmitter)";
      }
      // The request never went out, so "no valid answer" would mislead.
      if (connection.failure.kind == RequestFailure::kLineBusy) {
        return "nothing sent on " + link.port + " at " + where + ": " +
               RequestFailureText(connection.failure, link.line.kind);
      }
      return "no valid answer on " + link.port + " at " + where + ": " +
             RequestFailureText(connection.failure, link.line.kind);
    case ConnectOutcome::kNotZv3:
      return "not a ZV3: the device on " + link.port + " at " + where + " reports \"" +
             connection.identity + "\"";
  }
  // kConnected ends up here: there is no failure to tell.
  return "";
}

// Only kNoPort gives 3. Silence and a foreign device share 1, because the port itself worked.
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
  // A steady clock, so that setting the system's time during the wait neither shortens nor
  // prolongs it.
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
    // Any identity ends the wait, even one that is not a ZV3's. The time is looked at only after a
    // try, so there is at least one, and the last may overrun: a try begun at 4900 ms of the 5000
    // still waits out its time-out.
    if (connection.outcome != ConnectOutcome::kNoAnswer || hopeless || Clock::now() >= end) {
      // Brings back the link's own retries and their messages, but stays at `comm`, where the
      // transmitter was just asked, and not at link.comm.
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
  // Handed back so that a caller can fail and return in one statement, as FailToConnect does.
  return status;
}

int FailToConnect(const Connection& connection, const LinkOptions& link, bool json) {
  return Fail(ConnectError(connection, link), ExitStatusOf(connection.outcome), json);
}
