/*
 * Writes the bytes unchanged to the C streams and flushes after each call, so that piped lines do
 * not wait in a buffer.
 */
#include <unistd.h>

#include <cstdio>

#include "cli/console.h"

namespace {

void Print(FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void PrintOut(const std::string& utf8) { Print(stdout, utf8); }

void PrintErr(const std::string& utf8) { Print(stderr, utf8); }

bool ErrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
