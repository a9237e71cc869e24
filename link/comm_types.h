// The Win32 serial types and constants that the link speaks in. On Windows
// they come from the platform headers; elsewhere they are declared here with
// the same names and values, so code above SerialPort is the same on both.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cstdint>

struct COMMTIMEOUTS {
  uint32_t ReadIntervalTimeout;
  uint32_t ReadTotalTimeoutMultiplier;
  uint32_t ReadTotalTimeoutConstant;
  uint32_t WriteTotalTimeoutMultiplier;
  uint32_t WriteTotalTimeoutConstant;
};

constexpr uint32_t MAXDWORD = 0xFFFFFFFFu;

constexpr uint32_t PURGE_TXABORT = 0x0001;
constexpr uint32_t PURGE_RXABORT = 0x0002;
constexpr uint32_t PURGE_TXCLEAR = 0x0004;
constexpr uint32_t PURGE_RXCLEAR = 0x0008;

constexpr uint8_t NOPARITY = 0;
constexpr uint8_t ODDPARITY = 1;
constexpr uint8_t EVENPARITY = 2;
constexpr uint8_t MARKPARITY = 3;
constexpr uint8_t SPACEPARITY = 4;

constexpr uint8_t ONESTOPBIT = 0;
constexpr uint8_t ONE5STOPBITS = 1;
constexpr uint8_t TWOSTOPBITS = 2;

constexpr uint32_t DTR_CONTROL_DISABLE = 0;
constexpr uint32_t DTR_CONTROL_ENABLE = 1;
constexpr uint32_t RTS_CONTROL_DISABLE = 0;
constexpr uint32_t RTS_CONTROL_ENABLE = 1;
constexpr uint32_t RTS_CONTROL_TOGGLE = 3;

// Line errors, as ClearCommError reports them.
constexpr uint32_t CE_RXOVER = 0x0001;
constexpr uint32_t CE_OVERRUN = 0x0002;
constexpr uint32_t CE_RXPARITY = 0x0004;
constexpr uint32_t CE_FRAME = 0x0008;
constexpr uint32_t CE_BREAK = 0x0010;
#endif

// Bits of the DCB flag word, in the order of the Win32 declaration.
namespace dcb_flags {
constexpr uint32_t kBinary = 1u << 0;
constexpr uint32_t kParity = 1u << 1;
constexpr uint32_t kOutxCtsFlow = 1u << 2;
constexpr uint32_t kOutxDsrFlow = 1u << 3;
constexpr uint32_t kDtrControlShift = 4;  // two bits
constexpr uint32_t kDsrSensitivity = 1u << 6;
constexpr uint32_t kTXContinueOnXoff = 1u << 7;
constexpr uint32_t kOutX = 1u << 8;
constexpr uint32_t kInX = 1u << 9;
constexpr uint32_t kErrorChar = 1u << 10;
constexpr uint32_t kNull = 1u << 11;
constexpr uint32_t kRtsControlShift = 12;  // two bits
constexpr uint32_t kAbortOnError = 1u << 14;
constexpr uint32_t kControlMask = 3u;  // DTR_CONTROL_* and RTS_CONTROL_* values
constexpr uint32_t Dtr(uint32_t control) { return control << kDtrControlShift; }
constexpr uint32_t Rts(uint32_t control) { return control << kRtsControlShift; }
constexpr uint32_t DtrOf(uint32_t flags) { return (flags >> kDtrControlShift) & kControlMask; }
constexpr uint32_t RtsOf(uint32_t flags) { return (flags >> kRtsControlShift) & kControlMask; }
}  // namespace dcb_flags

// The line errors that garble what was received.
constexpr uint32_t kLineErrorMask = CE_RXOVER | CE_OVERRUN | CE_RXPARITY | CE_FRAME | CE_BREAK;
