// Reaching a transmitter as the window tool does: open the port, set the
// line and the address, read the identity, and accept only the text "ZV3".
#pragma once

#include <cstdint>
#include <string>

#include "cli/link_options.h"
#include "transmitter/transmitter.h"

enum class ConnectOutcome { kConnected, kNoPort, kNoAnswer, kNotZv3 };

struct Connection {
  ConnectOutcome outcome;
  std::string identity;    // as received, printable; empty without an answer
  PortError portError;     // why the port did not open or refused its settings (kNoPort)
  RequestFailure failure;  // why the identity was not read (kNoAnswer)
};

Connection Connect(Transmitter& transmitter, const LinkOptions& link);
// Opens the line of `link`: a serial port, or a connection to a server on
// the network with the link's network allowance. False when it does not
// open (the transmitter's PortState says why).
bool OpenLink(Transmitter& transmitter, const LinkOptions& link);
// The line settings, time-outs, retries, echo, RTS and address of `link`,
// on an open port; with `comm`, at those settings instead of the link's.
// False when the port refuses them (the transmitter's PortState says why).
bool ConfigureLink(Transmitter& transmitter, const LinkOptions& link);
bool ConfigureLink(Transmitter& transmitter, const LinkOptions& link, const CommSettings& comm);
// Reads the identity on the open, configured port and judges it.
Connection Identify(Transmitter& transmitter);
// Silence alone: a port that opened, and no answer at all (or a gateway's
// word that its unit gave none).
bool IsSilence(const Connection& connection);
// Where on `link` the transmitter at `comm` is reached: "19200 bit/s, Even
// parity, address 1", or through a gateway, which sets its line's rate and
// parity itself, "unit 1".
std::string WhereOn(const LinkOptions& link, const CommSettings& comm);
// One sentence on why a connection failed, and the exit status for it.
std::string ConnectError(const Connection& connection, const LinkOptions& link);
int ExitStatusOf(ConnectOutcome outcome);

// How long a transmitter may stay silent after a restart.
constexpr uint32_t kRestartAnswerBudgetMs = 5000;

// After a restart: asks for the identity at `comm` until the transmitter
// answers or kRestartAnswerBudgetMs have passed.
Connection AwaitAnswer(Transmitter& transmitter, const LinkOptions& link, const CommSettings& comm);

// Prints "zv3: <message>" on standard error.
void PrintError(const std::string& message);
// The same, and for a command asked for JSON also an error object on
// standard output, {"error": <message>, "exit_code": <status>}; `status`.
int Fail(const std::string& message, int status, bool json);
// A connection that failed, told as Fail tells it.
int FailToConnect(const Connection& connection, const LinkOptions& link, bool json);

// "cannot open the port X: <why>", "cannot connect to tcp://HOST:PORT:
// <why>", or for a port that opened and refused its settings, "the port
// refused the line settings: <why>".
std::string OpenError(const LinkOptions& link, const PortError& error);
// "<request> failed: <why>", or "no answer to <request>" for silence, on a
// line of `kind`.
std::string RequestError(const std::string& request, const RequestFailure& failure, LineKind kind);
