// SerialPort on the Win32 communications API.
#include <cstddef>
#include <string>

#include "link/serial_port.h"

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
    // ERROR_ACCESS_DENIED: Windows knows no other reason to deny one.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return {PortError::kInUse, int(code)};
    default: return {PortError::kOther, int(code)};
  }
}

// A time-out completes a transfer short but successfully; drivers that fail
// it instead say so with these.
bool IsTimeout(DWORD code) { return code == ERROR_SEM_TIMEOUT || code == ERROR_TIMEOUT; }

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
  handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = OpenErrorOf(GetLastError());
    return false;
  }
  // A file or another device opens as well: only a serial port has a line state.
  DCB dcb = {};
  dcb.DCBlength = sizeof(DCB);
  if (!GetCommState(handle, &dcb)) {
    error = {PortError::kNotSerial, int(GetLastError())};
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    return false;
  }
  error = PortError();
  return true;
}

void SerialPort::Close() {
  if (handle == INVALID_HANDLE_VALUE) return;
  CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}

void SerialPort::SetLineState(uint32_t flags, uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                              uint8_t stopBits) {
  if (handle == INVALID_HANDLE_VALUE) return;
  DCB dcb = {};
  dcb.DCBlength = sizeof(DCB);
  GetCommState(handle, &dcb);
  dcb.BaudRate = baudRate;
  // Bit fields have no address: the whole word is replaced at once.
  DWORD word = flags;
  CopyMemory(reinterpret_cast<BYTE*>(&dcb) + kDcbFlagsOffset, &word, sizeof(word));
  dcb.ByteSize = byteSize;
  dcb.Parity = parity;
  dcb.StopBits = stopBits;
  SetCommState(handle, &dcb);
}

bool SerialPort::SetTimeouts(const COMMTIMEOUTS& timeouts) {
  if (handle == INVALID_HANDLE_VALUE) return false;
  COMMTIMEOUTS copy = timeouts;
  return SetCommTimeouts(handle, &copy) != FALSE;
}

void SerialPort::Failed() {
  const DWORD code = GetLastError();
  if (!IsTimeout(code)) MarkGone(int(code));
}

// With fAbortOnError clear, a line error does not fail a read: a failing
// ReadFile or WriteFile means the device itself is gone (a USB adapter
// pulled out answers ERROR_ACCESS_DENIED, ERROR_BAD_COMMAND or
// ERROR_DEVICE_REMOVED, by driver).
uint32_t SerialPort::Read(void* buffer, uint32_t count) {
  if (handle == INVALID_HANDLE_VALUE || error.kind == PortError::kGone) return 0;
  DWORD done = 0;
  if (!ReadFile(handle, buffer, count, &done, nullptr)) Failed();
  return done;
}

uint32_t SerialPort::Write(const void* buffer, uint32_t count) {
  if (handle == INVALID_HANDLE_VALUE || error.kind == PortError::kGone) return 0;
  DWORD done = 0;
  if (!WriteFile(handle, buffer, count, &done, nullptr)) Failed();
  return done;
}

void SerialPort::Purge(uint32_t flags) {
  if (handle == INVALID_HANDLE_VALUE) return;
  PurgeComm(handle, flags);
}
