// Why a line could not be opened (a serial port, or a connection to a
// server on the network), or could not be set up, or that its device or
// connection has gone.
#pragma once

#include <string>

struct PortError {
  enum Kind {
    kNone,          // opened, and the device is still there
    kNotFound,      // no such device
    kAccessDenied,  // the user may not open it
    kInUse,         // another program has it
    kNotSerial,     // a device, but no serial port
    kGone,          // it was open, and the device went away (pulled out, hung up)
    // Open, but the driver refused the line settings or the time-outs.
    kSettingsRefused,
    // Open, but RTS cannot be raised only while sending (no RS-485 mode).
    kNoRtsToggle,
    // A line behind the network that could not be reached: the server
    // refused the connection, the network has no route to it, the connect
    // time-out ran out, or its name is not known (code: the resolver's).
    kRefused,
    kUnreachable,
    kTimedOut,
    kNameNotFound,
    kOther,  // another error of the system, with its code
  };
  Kind kind = kNone;
  int code = 0;  // errno, or the Win32 error code
};

// The system's own text for an error code of PortError.
std::string SystemErrorText(int code);
