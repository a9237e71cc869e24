/*
 * Hands each call of the serial port code straight to Win32 and its result straight back. Nothing
 * runs after the system call, so the error code it set is still there for LastError, provided the
 * caller asks before making another call.
 */
#include "link/win32_comm.h"

#include <mmsystem.h>

namespace win32_comm {

// Share mode 0 makes a second open fail while this handle lives. Without the overlapped flag, Read
// and Write block until done or until the timeouts set on the port end them. Failure gives
// INVALID_HANDLE_VALUE, not null.
HANDLE OpenDevice(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}
BOOL CloseDevice(HANDLE handle) { return CloseHandle(handle); }
BOOL GetState(HANDLE handle, DCB* dcb) { return GetCommState(handle, dcb); }
BOOL SetState(HANDLE handle, DCB* dcb) { return SetCommState(handle, dcb); }
BOOL SetTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
  return SetCommTimeouts(handle, timeouts);
}
BOOL Read(HANDLE handle, void* buffer, DWORD count, DWORD* done) {
  return ReadFile(handle, buffer, count, done, nullptr);
}
BOOL Write(HANDLE handle, const void* buffer, DWORD count, DWORD* done) {
  return WriteFile(handle, buffer, count, done, nullptr);
}
BOOL ClearError(HANDLE handle, DWORD* errors, COMSTAT* status) {
  return ClearCommError(handle, errors, status);
}
BOOL Purge(HANDLE handle, DWORD flags) { return PurgeComm(handle, flags); }
BOOL EscapeFunction(HANDLE handle, DWORD function) { return EscapeCommFunction(handle, function); }
DWORD LastError() { return GetLastError(); }
UINT BeginTimerPeriod(UINT ms) { return timeBeginPeriod(ms); }
UINT EndTimerPeriod(UINT ms) { return timeEndPeriod(ms); }
bool UnderWine() {
  static const bool wine = [] {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

}  // namespace win32_comm
