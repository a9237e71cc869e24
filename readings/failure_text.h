// Why a port did not open, or why a request failed, in a few words for the
// user; with a hint at the likely cause where there is one.
#pragma once

#include <string>

#include "link/line_address.h"
#include "link/port_error.h"
#include "link/request_failure.h"

// "not found", "permission denied (...)", "in use by another program", ...
std::string PortErrorText(const PortError& error);
// The port opened, but refused the settings asked of it.
bool IsSetUpError(const PortError& error);
// What to add to "no such port" for `port`: natively, where a bare name
// led (" /dev/zv3: a bare name means a device in /dev; ..."); else "".
std::string NotFoundHint(const std::string& port);

// "no answer", "CRC error: noise on the line, or another parity?",
// "exception 4 (server device failure) at register 32", "a reply that is
// not this request's (address 3, function 4)", "the unit behind the
// gateway did not answer (exception 11)", ... on a line of `kind`: a
// device of a serial port goes away, a connection drops.
std::string RequestFailureText(const RequestFailure& failure, LineKind kind);
// The same on a serial port.
std::string RequestFailureText(const RequestFailure& failure);
