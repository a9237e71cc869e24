// A small JSON writer for zv3's reports: one object of named members, in
// the order they are added. Output is ASCII: every other character is
// written as a \u escape, so the bytes are the same whatever the console's
// code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A JSON string of UTF-8 text (invalid sequences become U+FFFD).
std::string JsonString(const std::string& utf8);

class JsonObject {
 public:
  JsonObject& String(const std::string& key, const std::string& value);
  JsonObject& Int(const std::string& key, int64_t value);
  // `numberText` must be a JSON number, such as "21.50".
  JsonObject& Number(const std::string& key, const std::string& numberText);
  JsonObject& Bool(const std::string& key, bool value);
  JsonObject& Null(const std::string& key);
  JsonObject& Strings(const std::string& key, const std::vector<std::string>& values);
  JsonObject& Object(const std::string& key, const JsonObject& value);
  // An array of objects: in Text(), each on a line of its own.
  JsonObject& Objects(const std::string& key, const std::vector<JsonObject>& values);

  // One member a line, indented by two spaces; nested objects on one line.
  std::string Text() const;
  // All on one line, without a line end, arrays of objects too: a line of
  // JSON lines, or an MQTT payload that line-oriented readers take whole.
  std::string Inline() const;

 private:
  struct Member {
    std::string key;      // as a JSON string
    std::string token;    // as Text() writes it
    std::string oneLine;  // as Inline() writes it
  };
  JsonObject& Add(const std::string& key, std::string token);
  JsonObject& Add(const std::string& key, std::string token, std::string oneLine);

  std::vector<Member> members;
};

// Whether `text` is a JSON number (as the window tool's number texts are,
// but not its "Nan", "+Inf" or out-of-range texts).
bool IsJsonNumber(const std::string& text);
