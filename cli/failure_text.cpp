/*
 * Turns a failed port or request into a short phrase without a full stop, which callers such as
 * OpenError and RequestError put after their own words. In each function the switch returns the
 * kinds that have their own wording, and the remaining one, a system error or a Modbus exception,
 * breaks out to be told by its code.
 */
#include "cli/failure_text.h"

#include "link/modbus_protocol.h"

namespace {

#ifdef _WIN32
// Empty rather than absent, so that PortErrorText can append it on either platform.
constexpr char kAccessHint[] = "";
#else
// Serial devices belong to the group dialout.
constexpr char kAccessHint[] = " (is the user in the dialout group?)";
#endif

}  // namespace

std::string PortErrorText(const PortError& error) {
  switch (error.kind) {
    case PortError::kNone: return "not a port name";
    case PortError::kNotFound: return "no such port";
    case PortError::kAccessDenied: return std::string("permission denied") + kAccessHint;
    case PortError::kInUse: return "in use by another program";
    case PortError::kNotSerial: return "not a serial port";
    case PortError::kGone: return "the device has gone";
    case PortError::kOther: break;
  }
  // The code is used for kOther alone; the kinds above are told in their own words whatever code
  // came with them.
  return SystemErrorText(error.code);
}

std::string RequestFailureText(const RequestFailure& failure) {
  switch (failure.kind) {
    case RequestFailure::kNone: return "no failure";
    case RequestFailure::kRefused: return "a request too long for a frame";
    case RequestFailure::kPortClosed: return "the port is not open";
    case RequestFailure::kPortGone: return "the device has gone (unplugged?)";
    case RequestFailure::kNotSent: return "the request could not be sent in time";
    case RequestFailure::kNoAnswer: return "no answer";
    case RequestFailure::kShortReply:
      return "the reply broke off after " + std::to_string(failure.received) +
             (failure.received == 1 ? " byte" : " bytes");
    case RequestFailure::kCrcError: return "CRC error: noise on the line, or another parity?";
    case RequestFailure::kEchoDiffers:
      return "the adapter's echo differs from the request (noise, or a collision on the bus)";
    case RequestFailure::kNoEcho:
      return "no echo of the request from the adapter: is --echo right?";
    case RequestFailure::kUnexpectedEcho: return "the adapter echoes what it sends: use --echo";
    case RequestFailure::kException: break;
  }
  // Null for a code without a name, and then the number stands alone: code 9 at register 32 gives
  // "exception 9 at register 32".
  const char* name = modbus::ExceptionName(failure.exceptionCode);
  return "exception " + std::to_string(failure.exceptionCode) +
         (name ? std::string(" (") + name + ")" : "") + " at register " +
         std::to_string(failure.reg);
}
