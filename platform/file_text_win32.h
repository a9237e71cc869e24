// Text as zv3 hands it to Win32: UTF-16 for a console window, and what a
// file or pipe gets, Windows-1250 (the window tool's code page and the
// ANSI code page of Czech Windows) with CR LF line ends, from the UTF-8
// with LF that the program makes. Paths, too, are UTF-8 inside the
// program and UTF-16 at the system's calls.
#pragma once

#include <string>

std::wstring WideText(const std::string& utf8);
std::string Utf8OfWide(const std::wstring& wide);
std::string FileText(const std::string& utf8);
// Back: the UTF-8 of Windows-1250 bytes, line ends as they are.
std::string Utf8OfFileText(const std::string& bytes);
