// platform/: what the programs ask of the system beyond the serial port.
//
// zv3's output. The program writes UTF-8; the platform part shows it right:
// natively the UTF-8 bytes as they are. On Win32 a console window gets the
// text as UTF-16 (WriteConsoleW), which it shows whatever its code page; a
// file or pipe gets Windows-1250, the window tool's code page and the ANSI
// code page of Czech Windows, with CR LF line ends. Each call is written at
// once (no buffering), so that lines of a log appear as they are made.
#pragma once

#include <string>

void PrintOut(const std::string& utf8);
void PrintErr(const std::string& utf8);

// Whether standard error is a terminal, where progress is shown.
bool ErrIsTerminal();
