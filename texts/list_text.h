// A list in a sentence: "info, set, log, scan, read or write".
#pragma once

#include <string>
#include <vector>

// The items separated by ", ", the last two by `last` (" or ", " and ").
inline std::string ListText(const std::vector<std::string>& items, const char* last = ", ") {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? last : ", ";
    text += items[i];
  }
  return text;
}
