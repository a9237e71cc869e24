// SerialPort on POSIX termios, with the observable behaviour of the Win32
// backend: exclusive use, raw 8-bit line, and reads and writes bounded by the
// COMMTIMEOUTS of the last SetTimeouts.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "link/monotonic_clock.h"
#include "link/posix_line_state.h"
#include "link/serial_port.h"
#include "runtime/time_units.h"

namespace {

constexpr int kClosed = -1;
constexpr char kDevicePrefix[] = "\\\\.\\";
constexpr char kDeviceDirectory[] = "/dev/";

// "\\.\ttyUSB0" and "ttyUSB0" name /dev/ttyUSB0: a bare name is a device
// of /dev. A path with a "/" in it ("/dev/pts/3", "run/zv3") is taken as
// it is, relative ones from the working directory.
std::string DevicePath(const char* path) {
  const size_t prefixLength = sizeof(kDevicePrefix) - 1;
  if (std::strncmp(path, kDevicePrefix, prefixLength) == 0) path += prefixLength;
  if (std::strchr(path, '/') != nullptr) return path;
  return std::string(kDeviceDirectory) + path;
}

int64_t NowMs() { return MonotonicUs() / kUsPerMs; }

// Total time allowed for a transfer of `count` bytes; 0 means no limit, as
// with the Win32 time-outs.
int64_t TotalBudgetMs(uint32_t multiplier, uint32_t constant, uint32_t count) {
  return int64_t(multiplier) * count + constant;
}

enum class Wait { kReady, kTimedOut, kHungUp };

// Waits for `events` on `fd` for at most `waitMs` (negative: no limit). A
// hung-up terminal is readable for ever, with nothing to read: it is told
// apart, so that a read does not spin on it.
Wait WaitFor(int fd, short events, int64_t waitMs) {
  pollfd entry = {fd, events, 0};
  for (;;) {
    const int ready = poll(&entry, 1, waitMs < 0 ? -1 : int(waitMs));
    if (ready > 0) {
      if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) return Wait::kHungUp;
      return Wait::kReady;
    }
    if (ready == 0) return Wait::kTimedOut;
    if (errno != EINTR) return Wait::kHungUp;
  }
}

PortError OpenErrorOf(int code) {
  switch (code) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return {PortError::kNotFound, code};
    case EACCES:
    case EPERM:
    case EROFS: return {PortError::kAccessDenied, code};
    case EBUSY:
    case EWOULDBLOCK: return {PortError::kInUse, code};
    case ENOTTY:
    case EISDIR: return {PortError::kNotSerial, code};
    default: return {PortError::kOther, code};
  }
}

void SetModemLine(int fd, int line, bool on) {
  // Pseudo-terminals have no modem lines; the failure is harmless.
  ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

// The C library fails tcsetattr with EINVAL when the driver took none of
// the changes, which a pseudo-terminal does when asked again for a parity
// that it never keeps: only a speed that it did not take is a refusal.
bool TookSpeed(int fd, const termios& asked) {
  const int code = errno;
  termios now;
  const bool took =
      code == EINVAL && tcgetattr(fd, &now) == 0 && cfgetospeed(&now) == cfgetospeed(&asked);
  errno = code;
  return took;
}

// RTS raised only while sending is the kernel's RS-485 mode; the driver
// keeps it across opens, so it is switched off again where not wanted.
// False when the port has no such mode.
bool SetRtsOnSend(int fd, bool on) {
  serial_rs485 mode = {};
  if (!on) {
    if (ioctl(fd, TIOCGRS485, &mode) != 0 || !(mode.flags & SER_RS485_ENABLED)) return true;
    mode.flags &= ~uint32_t(SER_RS485_ENABLED);
    ioctl(fd, TIOCSRS485, &mode);
    return true;
  }
  mode.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
  return ioctl(fd, TIOCSRS485, &mode) == 0;
}

// The devices of pseudo-terminals' user ends: Unix 98 ones and the old
// BSD ones.
constexpr unsigned kPtySlaveMajor = 136, kPtySlaveMajorCount = 8, kBsdPtySlaveMajor = 3;

bool IsPseudoTerminal(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned device = major(info.st_rdev);
  return (device >= kPtySlaveMajor && device < kPtySlaveMajor + kPtySlaveMajorCount) ||
         device == kBsdPtySlaveMajor;
}

}  // namespace

std::string SystemErrorText(int code) { return std::strerror(code); }

SerialPort::SerialPort() : handle(kClosed), timeouts() {}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const char* path) {
  const std::string device = DevicePath(path);
  handle = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (handle == kClosed) {
    error = OpenErrorOf(errno);
    return false;
  }

  termios line;
  // Exclusive use: TIOCEXCL keeps other openers out (but not root), the lock
  // keeps out every other SerialPort.
  if (tcgetattr(handle, &line) != 0 || flock(handle, LOCK_EX | LOCK_NB) != 0) {
    error = OpenErrorOf(errno);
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
  error = PortError();
  pseudoTerminal = IsPseudoTerminal(handle);
  return true;
}

void SerialPort::Close() {
  if (handle == kClosed) return;
  // The exclusive flag belongs to the terminal, not to this descriptor: a
  // pseudo-terminal whose other end stays open would keep it, and refuse
  // the next open of every user but root.
  ioctl(handle, TIOCNXCL);
  close(handle);
  handle = kClosed;
}

bool SerialPort::SetLineState(uint32_t flags, uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                              uint8_t stopBits) {
  if (handle == kClosed) return false;
  termios line;
  if (tcgetattr(handle, &line) != 0) return Refused(PortError::kSettingsRefused, errno);
  ApplyLineState(line, flags, baudRate, byteSize, parity, stopBits);
  if (tcsetattr(handle, TCSANOW, &line) != 0 && !TookSpeed(handle, line)) {
    return Refused(PortError::kSettingsRefused, errno);
  }

  const uint32_t rts = dcb_flags::RtsOf(flags);
  if (!SetRtsOnSend(handle, rts == RTS_CONTROL_TOGGLE)) {
    return Refused(PortError::kNoRtsToggle, errno);
  }
  // DTR_CONTROL_DISABLE and RTS_CONTROL_DISABLE drop the line.
  SetModemLine(handle, TIOCM_DTR, dcb_flags::DtrOf(flags) != DTR_CONTROL_DISABLE);
  if (rts != RTS_CONTROL_TOGGLE) SetModemLine(handle, TIOCM_RTS, rts != RTS_CONTROL_DISABLE);
  return Accepted();
}

bool SerialPort::SetTimeouts(const COMMTIMEOUTS& newTimeouts) {
  if (handle == kClosed) return false;
  // Kept here and applied by Read and Write: there is nothing to refuse.
  timeouts = newTimeouts;
  return true;
}

uint32_t SerialPort::Read(void* buffer, uint32_t count) {
  if (handle == kClosed || error.kind == PortError::kGone || count == 0) return 0;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);

  const uint32_t interval = timeouts.ReadIntervalTimeout;
  const int64_t total =
      TotalBudgetMs(timeouts.ReadTotalTimeoutMultiplier, timeouts.ReadTotalTimeoutConstant, count);
  // MAXDWORD with no total time-out: take what is there and return at once.
  const bool immediate = interval == MAXDWORD && total == 0;
  const bool useInterval = interval != 0 && interval != MAXDWORD;
  const int64_t deadline = NowMs() + total;

  // Right after a write the answer is not there yet: the first read would
  // only find nothing, so the wait comes first.
  bool wait = justWritten && !immediate;
  justWritten = false;
  uint32_t done = 0;
  while (done < count) {
    if (!wait) {
      const ssize_t got = read(handle, bytes + done, count - done);
      if (got > 0) {
        done += uint32_t(got);
        continue;
      }
      // A raw terminal with VMIN = VTIME = 0 reads 0 when nothing is
      // there; an error (EIO once the other end has gone) means the device
      // has gone.
      if (got < 0 && errno != EAGAIN && errno != EINTR) {
        MarkGone(errno);
        break;
      }
      if (immediate) break;
    }
    wait = false;

    int64_t waitMs = -1;  // no limit
    if (total != 0) {
      waitMs = deadline - NowMs();
      if (waitMs <= 0) break;
    }
    // Once bytes have come, a gap longer than the interval ends the read.
    if (useInterval && done > 0 && (waitMs < 0 || waitMs > interval)) waitMs = interval;
    const Wait result = WaitFor(handle, POLLIN, waitMs);
    if (result == Wait::kHungUp) MarkGone(EIO);
    if (result != Wait::kReady) break;
  }
  return done;
}

uint32_t SerialPort::Write(const void* buffer, uint32_t count) {
  if (handle == kClosed || error.kind == PortError::kGone || count == 0) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  const int64_t total = TotalBudgetMs(timeouts.WriteTotalTimeoutMultiplier,
                                      timeouts.WriteTotalTimeoutConstant, count);
  const int64_t deadline = NowMs() + total;

  uint32_t done = 0;
  while (done < count) {
    const ssize_t put = write(handle, bytes + done, count - done);
    if (put > 0) {
      done += uint32_t(put);
      justWritten = true;
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) {
      MarkGone(errno);
      break;
    }
    int64_t wait = -1;
    if (total != 0) {
      wait = deadline - NowMs();
      if (wait <= 0) break;
    }
    const Wait result = WaitFor(handle, POLLOUT, wait);
    if (result == Wait::kHungUp) MarkGone(EIO);
    if (result != Wait::kReady) break;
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

void SerialPort::SetRts(bool on) {
  if (handle == kClosed || error.kind == PortError::kGone) return;
  SetModemLine(handle, TIOCM_RTS, on);
}

uint32_t SerialPort::Queued() {
  if (handle == kClosed) return 0;
  int count = 0;
  return ioctl(handle, FIONREAD, &count) == 0 && count > 0 ? uint32_t(count) : 0;
}
