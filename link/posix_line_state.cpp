/*
 * Translates Win32-style line settings into termios bits, changing only the struct it is given:
 * SerialPort::SetLineState reads that from the terminal first and hands it to tcsetattr
 * afterwards.
 */
#include "link/posix_line_state.h"

#include "link/comm_types.h"

namespace {

struct BaudCode {
  uint32_t rate;
  speed_t code;
};

// Speed codes are opaque constants, so a rate is looked up by exact match, not computed.
constexpr BaudCode kBaudCodes[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

tcflag_t CharacterSize(uint8_t byteSize) {
  switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// With CMSPAR the parity bit is constant, and PARODD then picks its value: set for mark, clear for
// space.
tcflag_t ParityBits(uint8_t parity) {
  switch (parity) {
    case ODDPARITY: return PARENB | PARODD;
    case EVENPARITY: return PARENB;
    case MARKPARITY: return PARENB | CMSPAR | PARODD;
    case SPACEPARITY: return PARENB | CMSPAR;
    default: return 0;
  }
}

}  // namespace

void ApplyLineState(termios& line, uint32_t flags, uint32_t baudRate, uint8_t byteSize,
                    uint8_t parity, uint8_t stopBits) {
  cfmakeraw(&line);
  line.c_iflag &= ~tcflag_t(INPCK | IXON | IXOFF);
  // Cleared first because the next lines only OR bits in: CS7 over a leftover CS8 would stay CS8.
  line.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  line.c_cflag |= CLOCAL | CREAD | CharacterSize(byteSize) | ParityBits(parity);
  // Termios has no 1.5 stop bits, so any setting but ONESTOPBIT gives two.
  if (stopBits != ONESTOPBIT) line.c_cflag |= CSTOPB;

  if (flags & dcb_flags::kParity) line.c_iflag |= INPCK;
  // CRTSCTS turns on RTS as well as CTS handshaking, though only the CTS flag is tested.
  if (flags & dcb_flags::kOutxCtsFlow) line.c_cflag |= CRTSCTS;
  if (flags & dcb_flags::kOutX) line.c_iflag |= IXON;
  if (flags & dcb_flags::kInX) line.c_iflag |= IXOFF;

  // A rate the terminal has no code for leaves the speed as it was.
  for (const BaudCode& entry : kBaudCodes) {
    if (entry.rate == baudRate) {
      cfsetispeed(&line, entry.code);
      cfsetospeed(&line, entry.code);
    }
  }
  // Reads are timed by the backend, not by the terminal.
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
}
