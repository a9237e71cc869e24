// Programming errors that the run time detects end the process: a message
// box captioned "Error" says "Runtime error N at $XXXXXXXX", with the code
// address of the faulty call, and the exit code is N. Ordinary input never
// leads here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace run_time_error {
constexpr int kAbstractCall = 211;  // an abstract operation was called
constexpr int kListIndex = 213;     // a list position outside the list
constexpr int kListFull = 214;      // an item added to a full list
}  // namespace run_time_error

// Stops the process with run-time error `code`, naming `address` as the
// place of the fault.
[[noreturn]] void RunTimeErrorAt(int code, uintptr_t address);

// Stops the process with run-time error `code`, naming as the place of the
// fault the address that the current function returns to: the faulty call.
// The checking function is kept out of line so that this is its caller.
#define RUN_TIME_ERROR(code) \
  RunTimeErrorAt((code), reinterpret_cast<uintptr_t>(__builtin_return_address(0)))

// "Runtime error ", a code of up to 11 characters ("-2147483648"), " at $",
// eight digits and the terminator.
constexpr size_t kRunTimeErrorTextSize = 39;

// The text of the message box: "Runtime error 213 at $0040123A".
void FormatRunTimeError(char (&text)[kRunTimeErrorTextSize], int code, uintptr_t address);
