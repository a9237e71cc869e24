/*
 * Builds JSON by joining strings: each adding method turns its value into a finished token, and
 * Add stores that beside the escaped name, together with a form for a single line. Text and Inline
 * only join what is stored, so an object put into another is fixed as it was at that moment.
 * Repeated names are not looked for; the adding methods return the object itself, so calls can be
 * chained.
 */
#include "readings/json_writer.h"

#include <cctype>
#include <utility>

#include "texts/utf8_text.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kFirstPrintable = 0x20, kLastAscii = 0x7E;
constexpr uint32_t kFirstSupplementary = 0x10000;
constexpr uint32_t kHighSurrogate = 0xD800, kLowSurrogate = 0xDC00;
constexpr int kSurrogateShift = 10;
constexpr uint32_t kSurrogateMask = 0x3FF;
constexpr char kHexDigits[] = "0123456789abcdef";

// Writes four digits, the highest first and with leading zeros, as JSON requires: 0xE9 becomes
// 00e9. `unit` must fit in 16 bits.
void AppendEscape(std::string& out, uint32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4)
    out += kHexDigits[(unit >> shift) & 0xF];
}

}  // namespace

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (size_t at = 0; at < utf8.size();) {
    // Bytes that are no character's are one replacement character with
    // the continuation bytes that followed them.
    const Utf8Char c = DecodeUtf8(utf8, at);
    const uint32_t point = c.valid ? c.point : kReplacement;
    at += c.length;
    if (point == '"' || point == '\\') {
      out += '\\';
      out += char(point);
    } else if (point >= kFirstPrintable && point <= kLastAscii) {
      out += char(point);
    } else if (point >= kFirstSupplementary) {
      // An escape holds 16 bits, so a larger code point is split in two: U+1F600 has the offset
      // 0xF600, whose upper bits 0x3D give d83d and whose lower ten, 0x200, give de00.
      const uint32_t offset = point - kFirstSupplementary;
      AppendEscape(out, kHighSurrogate + (offset >> kSurrogateShift));
      AppendEscape(out, kLowSurrogate + (offset & kSurrogateMask));
    } else {
      // Control characters come here too, so a line feed is written as 000a in hex and a string
      // never breaks a line.
      AppendEscape(out, point);
    }
  }
  return out + "\"";
}

bool IsJsonNumber(const std::string& text) {
  size_t at = 0;
  auto digits = [&] {
    const size_t start = at;
    while (at < text.size() && std::isdigit(uint8_t(text[at])))
      ++at;
    return at - start;
  };
  if (at < text.size() && text[at] == '-') ++at;
  const size_t first = at;
  const size_t integer = digits();
  // `first` lies after the sign, so "-05" is refused like "05", while "0" and "-0.5" pass.
  if (integer == 0 || (integer > 1 && text[first] == '0')) return false;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (digits() == 0) return false;
  }
  return at == text.size();
}

JsonObject& JsonObject::Add(const std::string& key, std::string token) {
  // Copied in a statement of its own: beside the move, in the same call, the copy might be made
  // from a string already emptied.
  std::string oneLine = token;
  return Add(key, std::move(token), std::move(oneLine));
}

JsonObject& JsonObject::Add(const std::string& key, std::string token, std::string oneLine) {
  members.push_back({JsonString(key), std::move(token), std::move(oneLine)});
  return *this;
}

JsonObject& JsonObject::String(const std::string& key, const std::string& value) {
  return Add(key, JsonString(value));
}

JsonObject& JsonObject::Int(const std::string& key, int64_t value) {
  return Add(key, std::to_string(value));
}

JsonObject& JsonObject::Number(const std::string& key, const std::string& numberText) {
  // Stored as given, so "21.50" keeps its last zero.
  return Add(key, numberText);
}

JsonObject& JsonObject::Bool(const std::string& key, bool value) {
  return Add(key, value ? "true" : "false");
}

JsonObject& JsonObject::Null(const std::string& key) { return Add(key, "null"); }

JsonObject& JsonObject::Strings(const std::string& key, const std::vector<std::string>& values) {
  std::string token = "[";
  for (size_t i = 0; i < values.size(); ++i)
    token += (i ? ", " : "") + JsonString(values[i]);
  return Add(key, token + "]");
}

JsonObject& JsonObject::Object(const std::string& key, const JsonObject& value) {
  return Add(key, value.Inline());
}

JsonObject& JsonObject::Objects(const std::string& key, const std::vector<JsonObject>& values) {
  // Without this case Text() would spread an empty array over two lines.
  if (values.empty()) return Add(key, "[]");
  std::string token = "[\n", oneLine = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    const bool last = i + 1 == values.size();
    // Four spaces set each object one step deeper than the members of Text(), which have two; the
    // closing bracket gets two, to line up with the name.
    token += "    " + values[i].Inline() + (last ? "\n" : ",\n");
    oneLine += values[i].Inline() + (last ? "" : ", ");
  }
  return Add(key, token + "  ]", oneLine + "]");
}

std::string JsonObject::Inline() const {
  std::string text = "{";
  for (size_t i = 0; i < members.size(); ++i)
    text += (i ? ", " : "") + members[i].key + ": " + members[i].oneLine;
  return text + "}";
}

std::string JsonObject::Text() const {
  if (members.empty()) return "{}\n";
  std::string text = "{\n";
  for (size_t i = 0; i < members.size(); ++i)
    text +=
        "  " + members[i].key + ": " + members[i].token + (i + 1 < members.size() ? ",\n" : "\n");
  return text + "}\n";
}
