// A small JSON reader for what zv3 reads back in: the profiles that
// `zv3 info --json` writes. A value is null, a boolean, a number, a string
// (UTF-8), an array or an object whose members keep their order.
#pragma once

#include <string>
#include <vector>

struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;  // of a string; of a number, as written
  std::vector<JsonValue> items;
  // An object's members, in order: names[i] names values[i]. (A vector of
  // pairs would need JsonValue complete here.)
  std::vector<std::string> names;
  std::vector<JsonValue> values;

  // The member `key` of an object; null when there is none.
  const JsonValue* Member(const std::string& key) const;
};

// The one value that `text` holds, with nothing but white space after it;
// false with `error` for text that is not JSON, naming the place as an
// editor shows it: "line 3, column 14", or "column 14" in a text of one
// line.
bool ParseJson(const std::string& text, JsonValue& value, std::string& error);
