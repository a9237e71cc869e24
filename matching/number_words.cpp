/*
 * Formats printf-style arguments into a string, cutting the text at 255 characters.
 */
#include "matching/number_words.h"

#include <cstdarg>
#include <cstdio>

std::string Worded(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}
