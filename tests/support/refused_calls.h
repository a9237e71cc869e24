// Stand-ins for system calls that refuse, for ImportPatch: each fails as
// its documentation says it may, with the error in refusedError.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

inline DWORD refusedError = 0;

inline ATOM WINAPI RefusedRegisterClassA(const WNDCLASSA*) {
  SetLastError(refusedError);
  return 0;
}

inline HWND WINAPI RefusedCreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND,
                                          HMENU, HINSTANCE, LPVOID) {
  SetLastError(refusedError);
  return nullptr;
}
