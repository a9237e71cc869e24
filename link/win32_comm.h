// The Win32 calls of the serial backend, one function each. Programs link
// win32_comm.cpp, which passes them to the system; tests link a recording
// stand-in instead, which answers as Windows documents, drivers and
// failures that Wine cannot show included.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace win32_comm {

// CreateFileA for exclusive, synchronous reading and writing.
HANDLE OpenDevice(const char* path);
BOOL CloseDevice(HANDLE handle);
BOOL GetState(HANDLE handle, DCB* dcb);
BOOL SetState(HANDLE handle, DCB* dcb);
BOOL SetTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts);
BOOL Read(HANDLE handle, void* buffer, DWORD count, DWORD* done);
BOOL Write(HANDLE handle, const void* buffer, DWORD count, DWORD* done);
BOOL ClearError(HANDLE handle, DWORD* errors, COMSTAT* status);
BOOL Purge(HANDLE handle, DWORD flags);
// EscapeCommFunction: SETRTS, CLRRTS and the like.
BOOL EscapeFunction(HANDLE handle, DWORD function);
DWORD LastError();
// timeBeginPeriod and timeEndPeriod: the system tick while a port is open.
UINT BeginTimerPeriod(UINT ms);
UINT EndTimerPeriod(UINT ms);
// Whether the program runs on Wine rather than Windows: ntdll.dll exports
// wine_get_version there, and only there. Asked once per process.
bool UnderWine();

}  // namespace win32_comm
