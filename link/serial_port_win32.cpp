// SerialPort on the Win32 communications API.
#include <cstddef>

#include "link/serial_port.h"

namespace {

// The flag word of DCB (fBinary ... fAbortOnError) is the DWORD after BaudRate.
constexpr size_t kDcbFlagsOffset = offsetof(DCB, BaudRate) + sizeof(DWORD);
static_assert(offsetof(DCB, wReserved) == kDcbFlagsOffset + sizeof(DWORD),
              "DCB flag word is not where the Win32 declaration puts it");

}  // namespace

SerialPort::SerialPort() : handle(INVALID_HANDLE_VALUE) {}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const char* path) {
  handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  return handle != INVALID_HANDLE_VALUE;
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

uint32_t SerialPort::Read(void* buffer, uint32_t count) {
  if (handle == INVALID_HANDLE_VALUE) return 0;
  DWORD done = 0;
  // A failure and a time-out look alike: both leave a short count.
  ReadFile(handle, buffer, count, &done, nullptr);
  return done;
}

uint32_t SerialPort::Write(const void* buffer, uint32_t count) {
  if (handle == INVALID_HANDLE_VALUE) return 0;
  DWORD done = 0;
  WriteFile(handle, buffer, count, &done, nullptr);
  return done;
}

void SerialPort::Purge(uint32_t flags) {
  if (handle == INVALID_HANDLE_VALUE) return;
  PurgeComm(handle, flags);
}
