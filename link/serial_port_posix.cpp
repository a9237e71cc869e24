// SerialPort on POSIX termios, with the observable behaviour of the Win32
// backend: exclusive use, raw 8-bit line, and reads and writes bounded by the
// COMMTIMEOUTS of the last SetTimeouts.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "link/posix_line_state.h"
#include "link/serial_port.h"

namespace {

constexpr int kClosed = -1;
constexpr char kDevicePrefix[] = "\\\\.\\";
constexpr char kDeviceDirectory[] = "/dev/";

// "\\.\ttyUSB0" names /dev/ttyUSB0 and "\\.\pts/3" names /dev/pts/3; a path
// that is already absolute is taken as it is, with or without the prefix.
std::string DevicePath(const char* path) {
  const size_t prefixLength = sizeof(kDevicePrefix) - 1;
  if (std::strncmp(path, kDevicePrefix, prefixLength) == 0) path += prefixLength;
  if (path[0] == '/') return path;
  return std::string(kDeviceDirectory) + path;
}

int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Total time allowed for a transfer of `count` bytes; 0 means no limit, as
// with the Win32 time-outs.
int64_t TotalBudgetMs(uint32_t multiplier, uint32_t constant, uint32_t count) {
  return int64_t(multiplier) * count + constant;
}

// Waits for `events` on `fd` for at most `waitMs` (negative: no limit).
// Returns false on time-out, or when the line is gone.
bool WaitFor(int fd, short events, int64_t waitMs) {
  pollfd entry = {fd, events, 0};
  for (;;) {
    const int ready = poll(&entry, 1, waitMs < 0 ? -1 : int(waitMs));
    if (ready > 0) return (entry.revents & events) != 0;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

void SetModemLine(int fd, int line, bool on) {
  // Pseudo-terminals have no modem lines; the failure is harmless.
  ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

}  // namespace

SerialPort::SerialPort() : handle(kClosed), timeouts() {}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const char* path) {
  const std::string device = DevicePath(path);
  handle = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (handle == kClosed) return false;

  termios line;
  // Exclusive use: TIOCEXCL keeps other openers out (but not root), the lock
  // keeps out every other SerialPort.
  if (tcgetattr(handle, &line) != 0 || flock(handle, LOCK_EX | LOCK_NB) != 0) {
    close(handle);
    handle = kClosed;
    return false;
  }
  ioctl(handle, TIOCEXCL);
  cfmakeraw(&line);
  line.c_cflag |= CLOCAL | CREAD;
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  tcsetattr(handle, TCSANOW, &line);
  timeouts = COMMTIMEOUTS();
  return true;
}

void SerialPort::Close() {
  if (handle == kClosed) return;
  close(handle);
  handle = kClosed;
}

void SerialPort::SetLineState(uint32_t flags, uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                              uint8_t stopBits) {
  if (handle == kClosed) return;
  termios line;
  if (tcgetattr(handle, &line) != 0) return;
  ApplyLineState(line, flags, baudRate, byteSize, parity, stopBits);
  tcsetattr(handle, TCSANOW, &line);

  // DTR_CONTROL_DISABLE and RTS_CONTROL_DISABLE are 0: the line is dropped.
  const uint32_t dtr = (flags >> dcb_flags::kDtrControlShift) & dcb_flags::kControlMask;
  const uint32_t rts = (flags >> dcb_flags::kRtsControlShift) & dcb_flags::kControlMask;
  SetModemLine(handle, TIOCM_DTR, dtr != 0);
  SetModemLine(handle, TIOCM_RTS, rts != 0);
}

bool SerialPort::SetTimeouts(const COMMTIMEOUTS& newTimeouts) {
  if (handle == kClosed) return false;
  timeouts = newTimeouts;
  return true;
}

uint32_t SerialPort::Read(void* buffer, uint32_t count) {
  if (handle == kClosed || count == 0) return 0;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);

  const uint32_t interval = timeouts.ReadIntervalTimeout;
  const int64_t total =
      TotalBudgetMs(timeouts.ReadTotalTimeoutMultiplier, timeouts.ReadTotalTimeoutConstant, count);
  // MAXDWORD with no total time-out: take what is there and return at once.
  const bool immediate = interval == MAXDWORD && total == 0;
  const bool useInterval = interval != 0 && interval != MAXDWORD;
  const int64_t deadline = NowMs() + total;

  uint32_t done = 0;
  while (done < count) {
    const ssize_t got = read(handle, bytes + done, count - done);
    if (got > 0) {
      done += uint32_t(got);
      continue;
    }
    // A raw terminal with VMIN = VTIME = 0 reads 0 when nothing is there;
    // an error (EIO once the other end has gone) ends the read early, as a
    // failing ReadFile does. A hang-up shows in poll.
    if (got < 0 && errno != EAGAIN && errno != EINTR) break;
    if (immediate) break;

    int64_t wait = -1;  // no limit
    if (total != 0) {
      wait = deadline - NowMs();
      if (wait <= 0) break;
    }
    // Once bytes have come, a gap longer than the interval ends the read.
    if (useInterval && done > 0 && (wait < 0 || wait > interval)) wait = interval;
    if (!WaitFor(handle, POLLIN, wait)) break;
  }
  return done;
}

uint32_t SerialPort::Write(const void* buffer, uint32_t count) {
  if (handle == kClosed || count == 0) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  const int64_t total = TotalBudgetMs(timeouts.WriteTotalTimeoutMultiplier,
                                      timeouts.WriteTotalTimeoutConstant, count);
  const int64_t deadline = NowMs() + total;

  uint32_t done = 0;
  while (done < count) {
    const ssize_t put = write(handle, bytes + done, count - done);
    if (put > 0) {
      done += uint32_t(put);
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) break;
    int64_t wait = -1;
    if (total != 0) {
      wait = deadline - NowMs();
      if (wait <= 0) break;
    }
    if (!WaitFor(handle, POLLOUT, wait)) break;
  }
  return done;
}

void SerialPort::Purge(uint32_t flags) {
  if (handle == kClosed) return;
  const bool input = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
  const bool output = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
  if (input && output) {
    tcflush(handle, TCIOFLUSH);
  } else if (input) {
    tcflush(handle, TCIFLUSH);
  } else if (output) {
    tcflush(handle, TCOFLUSH);
  }
}
