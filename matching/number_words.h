// The numbers of the refusals' texts, printf-formatted into a string.
#pragma once

#include <string>

std::string Worded(const char* format, ...) __attribute__((format(printf, 1, 2)));
