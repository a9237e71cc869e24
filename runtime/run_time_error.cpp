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
constexpr int kAddressDigits = 8;

char* PutText(char* at, const char* text) {
  while (*text)
    *at++ = *text++;
  return at;
}

}  // namespace

void FormatRunTimeError(char* text, int code, uintptr_t address) {
  char* at = PutText(text, "Runtime error ");
  char digits[12];
  int count = 0;
  unsigned value = unsigned(code);
  do {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0)
    *at++ = digits[--count];
  at = PutText(at, " at $");
  // The low 32 bits: the whole address of a 32-bit program.
  const uint32_t low = uint32_t(address);
  for (int shift = 4 * (kAddressDigits - 1); shift >= 0; shift -= 4) {
    *at++ = kHexDigits[(low >> shift) & 0xF];
  }
  *at = '\0';
}

[[noreturn]] void RunTimeErrorAt(int code, uintptr_t address) {
  char text[32];
  FormatRunTimeError(text, code, address);
#ifdef _WIN32
  MessageBoxA(nullptr, text, kCaption, MB_OK | MB_ICONHAND | MB_TASKMODAL);
  ExitProcess(UINT(code));
#else
  std::fprintf(stderr, "%s: %s\n", kCaption, text);
  std::fflush(stderr);
  _exit(code);
#endif
}

// A pure virtual function called (from a constructor or destructor) is an
// abstract operation called.
extern "C" [[noreturn]] void __cxa_pure_virtual() { RUN_TIME_ERROR(run_time_error::kAbstractCall); }
