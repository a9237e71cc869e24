/*
 * Turns a run-time error's code and address into one line of text, reports it and ends the process
 * with that code. The text is built in a fixed buffer on the stack, so reporting needs no heap for
 * it. Windows shows a message box; other systems write to stderr.
 */
#include "runtime/run_time_error.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>

#include <cstdio>
#endif

namespace {

constexpr char kCaption[] = "Error";
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kTextStart[] = "Runtime error ";
constexpr char kBeforeAddress[] = " at $";
constexpr int kAddressDigits = 8;
constexpr size_t kLongestCode = 11;  // "-2147483648"
// Each sizeof counts a terminator, hence the - 1; the last 1 is the text's own: 14 + 11 + 5 + 8 +
// 1 = 39.
static_assert(sizeof kTextStart - 1 + kLongestCode + sizeof kBeforeAddress - 1 + kAddressDigits +
                      1 ==
                  kRunTimeErrorTextSize,
              "the text has room for any code");

// Writes no terminator and returns the place for the next character, so calls can be chained.
char* PutText(char* at, const char* text) {
  while (*text)
    *at++ = *text++;
  return at;
}

}  // namespace

void FormatRunTimeError(char (&text)[kRunTimeErrorTextSize], int code, uintptr_t address) {
  char* at = PutText(text, kTextStart);
  if (code < 0) *at++ = '-';
  // The magnitude in unsigned arithmetic: -2147483648 has no positive int.
  unsigned value = code < 0 ? 0u - unsigned(code) : unsigned(code);
  char digits[10];
  int count = 0;
  // Digits come out last first: 213 is stored as 3, 1, 2 and copied backwards below. Testing at
  // the end makes code 0 print "0".
  do {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0)
    *at++ = digits[--count];
  at = PutText(at, kBeforeAddress);
  // The low 32 bits: the whole address of a 32-bit program.
  const uint32_t low = uint32_t(address);
  // Starts at the top digit and keeps leading zeros: 0x401A2C becomes 00401A2C.
  for (int shift = 4 * (kAddressDigits - 1); shift >= 0; shift -= 4) {
    *at++ = kHexDigits[(low >> shift) & 0xF];
  }
  *at = '\0';
}

[[noreturn]] void RunTimeErrorAt(int code, uintptr_t address) {
  char text[kRunTimeErrorTextSize];
  FormatRunTimeError(text, code, address);
#ifdef _WIN32
  MessageBoxA(nullptr, text, kCaption, MB_OK | MB_ICONHAND | MB_TASKMODAL);
  ExitProcess(UINT(code));
#else
  std::fprintf(stderr, "%s: %s\n", kCaption, text);
  std::fflush(stderr);
  // Skips exit handlers and static destructors.
  _exit(code);
#endif
}

// A pure virtual function called (from a constructor or destructor) is an
// abstract operation called.
extern "C" [[noreturn]] void __cxa_pure_virtual() { RUN_TIME_ERROR(run_time_error::kAbstractCall); }
