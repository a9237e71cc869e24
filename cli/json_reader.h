// A small JSON reader for what zv3 reads back in: the profiles that
// `zv3 info --json` writes. A value is null, a boolean, a number, a string
// (UTF-8), an array or an object whose members keep their order.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;  // of a string; of a number, as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member `key` of an object; null when there is none.
  const JsonValue* Member(const std::string& key) const;
};

// The one value that `text` holds, with nothing but white space after it;
// false with `error` (naming the place) for text that is not JSON.
bool ParseJson(const std::string& text, JsonValue& value, std::string& error);
