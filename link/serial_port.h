// SerialPort: one COM port opened for synchronous reading and writing.
//
// Each operation is one call of the platform's serial interface; on a closed
// port every operation does nothing and reports that nothing was done. There
// is no framing, buffering or retrying here. The backend (Win32 or POSIX) is
// chosen at build time; users see only these nine operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/comm_types.h"
#include "link/monotonic_clock.h"
#include "link/port_error.h"

class SerialPort {
 public:
  // Room for a device path, the terminator included. Win32 COM ports are
  // named "\\.\COMn"; POSIX terminals may sit anywhere in the file system.
#ifdef _WIN32
  static constexpr size_t kDevicePathSize = 16;
#else
  static constexpr size_t kDevicePathSize = 256;
#endif

#ifdef _WIN32
  using Handle = HANDLE;
#else
  using Handle = int;
#endif

  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // `path` is a device path such as "\\.\COM3". Exclusive use; called only
  // while the port is closed.
  bool Open(const char* path);
  void Close();
  // False, with LastError kSettingsRefused (or kNoRtsToggle), when the
  // driver refuses them; a later success clears that.
  bool SetLineState(uint32_t flags, uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                    uint8_t stopBits);
  bool SetTimeouts(const COMMTIMEOUTS& timeouts);
  // Returns when `count` bytes have arrived or the read time-out has run out.
  uint32_t Read(void* buffer, uint32_t count);
  uint32_t Write(const void* buffer, uint32_t count);
  void Purge(uint32_t flags);
  // Raises or drops RTS at once (with RTS_CONTROL_ENABLE or DISABLE set).
  void SetRts(bool on);
  // Bytes received and not read yet, what a purge of the input drops.
  uint32_t Queued();

  // The clock its time-outs run on.
  int64_t NowUs() const { return MonotonicUs(); }
  void SleepUntilUs(int64_t untilUs) { ::SleepUntilUs(untilUs); }

  // Why the last Open failed; after a successful one, kGone once a read or
  // write has found the device gone (a USB adapter pulled out, a line hung
  // up), kSettingsRefused while the driver refuses the line settings, else
  // kNone. A gone device is closed and opened again once it is back.
  const PortError& LastError() const { return error; }
  // The line errors (CE_*) that made the last Read or Write fail; 0 when
  // it did not fail, or failed on a time-out. The port stays usable.
  uint32_t LineErrors() const { return lineErrors; }
#ifdef _WIN32
  bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
  // Whether the line runs at the rate and parity set, as a UART's does. A
  // COM port is taken to.
  bool KeepsLineSettings() const { return true; }
#else
  bool IsOpen() const { return handle >= 0; }
  // Not for a pseudo-terminal, which carries bytes at once whatever its
  // rate and parity: a device behind one answers at any of them.
  bool KeepsLineSettings() const { return !pseudoTerminal; }
#endif

 private:
  // A read or write found the device gone; later ones do nothing.
  void MarkGone(int code) { error = {PortError::kGone, code}; }
  bool Refused(PortError::Kind kind, int code) {
    error = {kind, code};
    return false;
  }
  // A setting was taken: an earlier refusal no longer holds.
  bool Accepted() {
    if (error.kind == PortError::kSettingsRefused || error.kind == PortError::kNoRtsToggle)
      error = PortError();
    return true;
  }
#ifdef _WIN32
  // After a failed ReadFile or WriteFile.
  void Failed();
  // After SetCommState failed with `code`: whether the driver holds the
  // DCB asked for all the same.
  bool Applied(const DCB& asked, DWORD code);
  bool Took(const DCB& dcb) {
    taken = dcb;
    return Accepted();
  }
#endif

  Handle handle;
  PortError error;
  uint32_t lineErrors = 0;
#ifdef _WIN32
  // The DCB the driver last took on this open port; DCBlength 0 when none
  // is known (not yet set, or refused).
  DCB taken = {};
#else
  // A terminal has no time-outs of its own; they are applied in Read and Write.
  COMMTIMEOUTS timeouts;
  // The last transfer was a write: a reply cannot be there yet.
  bool justWritten = false;
  bool pseudoTerminal = false;
#endif
};
