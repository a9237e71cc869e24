// SerialPort on the Win32 communications API.
#include <cstddef>
#include <cstring>
#include <string>

#include "link/serial_port.h"
#include "link/win32_comm.h"

namespace {

// The flag word of DCB (fBinary ... fAbortOnError) is the DWORD after BaudRate.
constexpr size_t kDcbFlagsOffset = offsetof(DCB, BaudRate) + sizeof(DWORD);
static_assert(offsetof(DCB, wReserved) == kDcbFlagsOffset + sizeof(DWORD),
              "DCB flag word is not where the Win32 declaration puts it");

PortError OpenErrorOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST: return {PortError::kNotFound, int(code)};
    // A COM port that another program has open is refused with
    // ERROR_ACCESS_DENIED, and so is one whose adapter was pulled out
    // while a program had it open, until it is plugged in again.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return {PortError::kInUse, int(code)};
    default: return {PortError::kOther, int(code)};
  }
}

// What a failing ReadFile or WriteFile answers once the device itself is
// gone, by driver; other failures (a time-out, a line error that a driver
// aborts on) leave the port usable, as long as ClearCommError works.
bool MeansGone(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED: return true;
    default: return false;
  }
}

// Drivers refuse a DCB whose XON and XOFF characters are equal, flow
// control or not; these are the usual DC1 and DC3.
constexpr char kXonChar = 0x11;
constexpr char kXoffChar = 0x13;

// Serial time-outs and Sleep run on the system tick, 15.6 ms unless a
// program asks for a finer one while it needs it.
constexpr UINT kTimerPeriodMs = 1;

}  // namespace

std::string SystemErrorText(int code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8;
  if (length > 0) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    utf8.resize(size_t(size));
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), &utf8[0], size, nullptr, nullptr);
  }
  LocalFree(text);
  // The system's texts end with a full stop and a line break.
  while (!utf8.empty() &&
         (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ' || utf8.back() == '.')) {
    utf8.pop_back();
  }
  return utf8.empty() ? "error " + std::to_string(code) : utf8;
}

SerialPort::SerialPort() : handle(INVALID_HANDLE_VALUE) {}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const char* path) {
  handle = win32_comm::OpenDevice(path);
  if (handle == INVALID_HANDLE_VALUE) {
    error = OpenErrorOf(win32_comm::LastError());
    return false;
  }
  // A file or another device opens as well: only a serial port has a line state.
  DCB dcb = {};
  dcb.DCBlength = sizeof(DCB);
  if (!win32_comm::GetState(handle, &dcb)) {
    error = {PortError::kNotSerial, int(win32_comm::LastError())};
    win32_comm::CloseDevice(handle);
    handle = INVALID_HANDLE_VALUE;
    return false;
  }
  win32_comm::BeginTimerPeriod(kTimerPeriodMs);
  taken = DCB();
  error = PortError();
  lineErrors = 0;
  return true;
}

void SerialPort::Close() {
  if (handle == INVALID_HANDLE_VALUE) return;
  win32_comm::CloseDevice(handle);
  handle = INVALID_HANDLE_VALUE;
  win32_comm::EndTimerPeriod(kTimerPeriodMs);
}

bool SerialPort::SetLineState(uint32_t flags, uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                              uint8_t stopBits) {
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The port is ours alone: the driver holds the last DCB it took.
  DCB dcb = taken;
  if (dcb.DCBlength == 0) {
    dcb.DCBlength = sizeof(DCB);
    if (!win32_comm::GetState(handle, &dcb)) {
      return Refused(PortError::kSettingsRefused, int(win32_comm::LastError()));
    }
  }
  dcb.BaudRate = baudRate;
  // Bit fields have no address: the whole word is replaced at once, and
  // fAbortOnError, which would fail every transfer after a line error
  // until ClearCommError, with it.
  DWORD word = flags;
  CopyMemory(reinterpret_cast<BYTE*>(&dcb) + kDcbFlagsOffset, &word, sizeof(word));
  dcb.ByteSize = byteSize;
  dcb.Parity = parity;
  dcb.StopBits = stopBits;
  if (dcb.XonChar == dcb.XoffChar) {
    dcb.XonChar = kXonChar;
    dcb.XoffChar = kXoffChar;
  }
  // SetCommState reinitialises the hardware, whatever it is given: on a USB
  // adapter several control transfers. A scan sets the same line for each
  // of its 247 tries, and only their time-outs change.
  if (taken.DCBlength != 0 && std::memcmp(&dcb, &taken, sizeof dcb) == 0) return Accepted();
  taken = DCB();
  if (win32_comm::SetState(handle, &dcb)) return Took(dcb);
  const DWORD code = win32_comm::LastError();
  if (Applied(dcb, code)) return Took(dcb);
  // A driver that cannot switch RTS by itself refuses the whole DCB: the
  // same one with RTS dropped tells that refusal from one of the rest.
  if (dcb.fRtsControl == RTS_CONTROL_TOGGLE) {
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    if (win32_comm::SetState(handle, &dcb) || Applied(dcb, win32_comm::LastError())) {
      return Refused(PortError::kNoRtsToggle, int(code));
    }
  }
  return Refused(PortError::kSettingsRefused, int(code));
}

bool SerialPort::Applied(const DCB& asked, DWORD code) {
  // A driver that refuses a DCB takes none of it; Wine answers
  // ERROR_INVALID_PARAMETER for a DCB it has applied all the same, when a
  // part did not take. What it reads back tells which.
  DCB now = {};
  now.DCBlength = sizeof(DCB);
  if (code != ERROR_INVALID_PARAMETER || !win32_comm::GetState(handle, &now)) return false;
  // A pseudo-terminal, which Wine may have behind a COM port, keeps no
  // parity: Wine reports the parity it has there, not the one asked for.
  // Windows has no such port, so only under Wine is that difference
  // excused.
  const bool parityTaken = now.Parity == asked.Parity || win32_comm::UnderWine();
  return now.BaudRate == asked.BaudRate && now.ByteSize == asked.ByteSize && parityTaken &&
         now.StopBits == asked.StopBits && now.fDtrControl == asked.fDtrControl &&
         now.fRtsControl == asked.fRtsControl;
}

bool SerialPort::SetTimeouts(const COMMTIMEOUTS& timeouts) {
  if (handle == INVALID_HANDLE_VALUE) return false;
  COMMTIMEOUTS copy = timeouts;
  if (win32_comm::SetTimeouts(handle, &copy)) return true;
  return Refused(PortError::kSettingsRefused, int(win32_comm::LastError()));
}

void SerialPort::Failed() {
  const DWORD code = win32_comm::LastError();
  // ClearCommError tells a line error or a time-out, after which the port
  // goes on, from a device that is gone, which it cannot ask.
  DWORD errors = 0;
  COMSTAT status = {};
  if (!win32_comm::ClearError(handle, &errors, &status) || MeansGone(code)) {
    MarkGone(int(code));
    return;
  }
  lineErrors = errors & kLineErrorMask;
}

uint32_t SerialPort::Read(void* buffer, uint32_t count) {
  lineErrors = 0;
  if (handle == INVALID_HANDLE_VALUE || error.kind == PortError::kGone) return 0;
  DWORD done = 0;
  if (!win32_comm::Read(handle, buffer, count, &done)) Failed();
  return done;
}

uint32_t SerialPort::Write(const void* buffer, uint32_t count) {
  lineErrors = 0;
  if (handle == INVALID_HANDLE_VALUE || error.kind == PortError::kGone) return 0;
  DWORD done = 0;
  if (!win32_comm::Write(handle, buffer, count, &done)) Failed();
  return done;
}

void SerialPort::Purge(uint32_t flags) {
  if (handle == INVALID_HANDLE_VALUE) return;
  win32_comm::Purge(handle, flags);
}

void SerialPort::SetRts(bool on) {
  if (handle == INVALID_HANDLE_VALUE || error.kind == PortError::kGone) return;
  win32_comm::EscapeFunction(handle, on ? SETRTS : CLRRTS);
}

uint32_t SerialPort::Queued() {
  if (handle == INVALID_HANDLE_VALUE || error.kind == PortError::kGone) return 0;
  DWORD errors = 0;
  COMSTAT status = {};
  return win32_comm::ClearError(handle, &errors, &status) ? status.cbInQue : 0;
}
