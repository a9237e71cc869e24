// Texts for the wide API, which shows any script whatever the user's code
// page: the tool's own (Windows-1250 bytes) and those that come as UTF-8
// (paths, the names of lines, the firmware file's messages).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

// The texts are Windows-1250 bytes in the executable, whatever the user's
// code page.
constexpr UINT kToolCodePage = 1250;

std::wstring WideText(const std::string& text, UINT codePage);

// The system's text for `error`, in the user's language when the system
// has one; empty when it has none.
std::wstring SystemText(DWORD error);
