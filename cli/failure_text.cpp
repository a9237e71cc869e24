#include "cli/failure_text.h"

namespace {

struct ExceptionEntry {
  uint8_t code;
  const char* name;
};

// The exception codes of the Modbus application protocol.
constexpr ExceptionEntry kExceptions[] = {
    {1, "illegal function"},
    {2, "illegal data address"},
    {3, "illegal data value"},
    {4, "server device failure"},
    {5, "acknowledge"},
    {6, "server device busy"},
    {8, "memory parity error"},
    {10, "gateway path unavailable"},
    {11, "gateway target device failed to respond"},
};

#ifdef _WIN32
constexpr char kAccessHint[] = "";
#else
// Serial devices belong to the group dialout.
constexpr char kAccessHint[] = " (is the user in the dialout group?)";
#endif

}  // namespace

const char* ExceptionName(uint8_t code) {
  for (const ExceptionEntry& entry : kExceptions) {
    if (entry.code == code) return entry.name;
  }
  return "";
}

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
    case RequestFailure::kException: break;
  }
  const std::string name = ExceptionName(failure.exceptionCode);
  return "exception " + std::to_string(failure.exceptionCode) +
         (name.empty() ? "" : " (" + name + ")") + " at register " + std::to_string(failure.reg);
}
