// The Win32 line state (DCB flag word, rate, byte size, parity, stop bits)
// in terms of POSIX termios, for the POSIX serial backend.
#pragma once

#include <termios.h>

#include <cstdint>

// Makes `line` a raw line with the given settings. Everything that the flag
// word does not ask for (parity check, flow control) is switched off; the
// control characters are left as they are.
void ApplyLineState(termios& line, uint32_t flags, uint32_t baudRate, uint8_t byteSize,
                    uint8_t parity, uint8_t stopBits);
