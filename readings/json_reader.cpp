/*
 * Parses JSON by recursive descent: ParseJson hands the text to a Parser, whose Value looks at the
 * first character and passes on to the method for that kind, while Array and Object call Value
 * again for what they hold. The methods share the position `at`, and on success each leaves it
 * just past what it read. A false return travels straight up to Document, which joins the place
 * and the reason that Fail kept. Nothing is undone on failure, so the value may then be partly
 * filled.
 */
#include "readings/json_reader.h"

#include <cstdlib>
#include <unordered_set>

#include "runtime/text_place.h"

namespace {

// Bounds the recursion, so that a long run of opening brackets cannot use up the stack. The
// outermost value has depth 0 and depth 32 still passes: 33 arrays one inside the other are read
// if the innermost is empty, as an item in it would be at depth 33.
constexpr int kMaxDepth = 32;
constexpr uint32_t kHighSurrogate = 0xD800, kLowSurrogate = 0xDC00, kSurrogateEnd = 0xE000;

// The lead byte takes the highest bits and each continuation byte six more: U+20AC goes through
// the third branch and becomes E2 82 AC. The point must not be a surrogate, which would come out
// as three bytes that are not valid UTF-8; String refuses those before it calls.
void AppendUtf8(std::string& out, uint32_t point) {
  if (point < 0x80) {
    out += char(point);
  } else if (point < 0x800) {
    out += char(0xC0 | point >> 6);
    out += char(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += char(0xE0 | point >> 12);
    out += char(0x80 | (point >> 6 & 0x3F));
    out += char(0x80 | (point & 0x3F));
  } else {
    out += char(0xF0 | point >> 18);
    out += char(0x80 | (point >> 12 & 0x3F));
    out += char(0x80 | (point >> 6 & 0x3F));
    out += char(0x80 | (point & 0x3F));
  }
}

class Parser {
 public:
  explicit Parser(const std::string& text) : text(text) {}

  bool Document(JsonValue& value, std::string& error) {
    if (!Value(value, 0) || (SkipSpace(), at != text.size())) {
      // An empty reason here means that the value itself was read and something other than white
      // space follows it.
      if (why.empty()) Fail("text after the value");
      error = "not JSON at " + PlaceText() + ": " + why;
      return false;
    }
    return true;
  }

 private:
  // `where` is the byte the fault is told at: by default, where reading stopped.
  bool Fail(const char* reason, size_t where = std::string::npos) {
    why = reason;
    failedAt = where == std::string::npos ? at : where;
    return false;
  }

  // A text of one line (a line of a log) needs no line number.
  std::string PlaceText() const {
    const TextPlace place = PlaceOf(text, failedAt);
    const std::string column = "column " + std::to_string(place.column);
    if (place.line == 1 && text.find_first_of("\r\n") == std::string::npos) return column;
    return "line " + std::to_string(place.line) + ", " + column;
  }

  void SkipSpace() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
      ++at;
    }
  }

  // Compares only as many characters as the word has: "nullx" passes here, and the x is refused by
  // whichever method reads on.
  bool Literal(const char* word) {
    const std::string expected = word;
    if (text.compare(at, expected.size(), expected) != 0) return Fail("an unknown word");
    at += expected.size();
    return true;
  }

  bool Value(JsonValue& value, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deep");
    SkipSpace();
    if (at >= text.size()) return Fail("the text ends early");
    const char c = text[at];
    if (c == '{') return Object(value, depth);
    if (c == '[') return Array(value, depth);
    if (c == '"') {
      value.kind = JsonValue::kString;
      return String(value.text);
    }
    if (c == 't' || c == 'f') {
      value.kind = JsonValue::kBool;
      value.boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      value.kind = JsonValue::kNull;
      return Literal("null");
    }
    // Whatever is left is tried as a number; a character that begins none is refused there as "not
    // a value".
    return Number(value);
  }

  // The grammar is checked by hand because strtod takes more than JSON does, such as "0x10", "inf"
  // or a leading plus sign.
  bool Number(JsonValue& value) {
    const size_t start = at;
    auto digits = [&] {
      const size_t from = at;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
      return at > from;
    };
    if (at < text.size() && text[at] == '-') ++at;
    // A leading zero ends the integer part at once: of "012" only the 0 is read, and the caller
    // stumbles over the 1.
    if (at < text.size() && text[at] == '0') {
      ++at;
    } else if (!digits()) {
      return Fail("not a value");
    }
    if (at < text.size() && text[at] == '.') {
      ++at;
      if (!digits()) return Fail("a number without digits after its point");
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
      ++at;
      if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
      if (!digits()) return Fail("a number without digits in its exponent");
    }
    value.kind = JsonValue::kNumber;
    value.text = text.substr(start, at - start);
    // A number beyond the range of a double, such as 1e999, is accepted and becomes infinity;
    // `text` still has it as written.
    value.number = std::strtod(value.text.c_str(), nullptr);
    return true;
  }

  bool Hex4(uint32_t& unit) {
    // Tested once for all four digits, so that the loop need not check for the end. Digits of
    // either case are folded in from the left: "20ac" gives 0x20AC.
    if (at + 4 > text.size()) return Fail("a short \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[at++];
      const uint32_t digit = c >= '0' && c <= '9'   ? uint32_t(c - '0')
                             : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
                             : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
                                                    : 16;
      if (digit == 16) return Fail("a bad \\u escape");
      unit = unit << 4 | digit;
    }
    return true;
  }

  // Reads values and member names alike, with `at` on the opening quote at the call.
  bool String(std::string& out) {
    ++at;  // the opening quote
    out.clear();
    while (at < text.size() && text[at] != '"') {
      const char c = text[at++];
      // The cast matters where char is signed: bytes from 0x80 up would be negative there and
      // count as control characters.
      if (uint8_t(c) < 0x20) return Fail("a control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the very last character ends the loop, and the test after it tells of the
      // missing end.
      if (at >= text.size()) break;
      const char e = text[at++];
      switch (e) {
        case '"':
        case '\\':
        case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t point;
          if (!Hex4(point)) return false;
          if (point >= kHighSurrogate && point < kLowSurrogate) {
            uint32_t low;
            if (text.compare(at, 2, "\\u") != 0) return Fail("a lone surrogate");
            at += 2;
            if (!Hex4(low) || low < kLowSurrogate || low >= kSurrogateEnd) {
              return Fail("a lone surrogate");
            }
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200, which
            // is U+1F600.
            point = 0x10000 + ((point - kHighSurrogate) << 10) + (low - kLowSurrogate);
          } else if (point >= kLowSurrogate && point < kSurrogateEnd) {
            return Fail("a lone surrogate");
          }
          AppendUtf8(out, point);
          break;
        }
        default: return Fail("a bad escape");
      }
    }
    if (at >= text.size()) return Fail("a string without its end");
    ++at;  // the closing quote
    return true;
  }

  bool Array(JsonValue& value, int depth) {
    value.kind = JsonValue::kArray;
    ++at;
    SkipSpace();
    if (at < text.size() && text[at] == ']') {
      ++at;
      return true;
    }
    for (;;) {
      value.items.emplace_back();
      // The item is filled in place. The reference stays good because deeper calls add to the
      // item's own vectors and not to this one.
      if (!Value(value.items.back(), depth + 1)) return false;
      SkipSpace();
      // After a comma another value must come: in "[1,]" the bracket goes to Number and fails.
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      if (at < text.size() && text[at] == ']') {
        ++at;
        return true;
      }
      return Fail("an array without , or ]");
    }
  }

  bool Object(JsonValue& value, int depth) {
    value.kind = JsonValue::kObject;
    ++at;
    SkipSpace();
    if (at < text.size() && text[at] == '}') {
      ++at;
      return true;
    }
    // A set beside the names: a profile of many members must not cost the
    // square of their number to check.
    std::unordered_set<std::string> named;
    for (;;) {
      SkipSpace();
      if (at >= text.size() || text[at] != '"') return Fail("a member without a name");
      // String moves `at` past the name, but a repeated name is told at its beginning.
      const size_t nameAt = at;
      std::string key;
      if (!String(key)) return false;
      if (!named.insert(key).second) return Fail("a member named twice", nameAt);
      SkipSpace();
      if (at >= text.size() || text[at] != ':') return Fail("a member without :");
      ++at;
      // Both vectors grow together, before the value is parsed, so that an index means the same
      // member in each.
      value.names.push_back(key);
      value.values.emplace_back();
      if (!Value(value.values.back(), depth + 1)) return false;
      SkipSpace();
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      if (at < text.size() && text[at] == '}') {
        ++at;
        return true;
      }
      return Fail("an object without , or }");
    }
  }

  // Held by reference, so the text must outlive the parser.
  const std::string& text;
  size_t at = 0;
  size_t failedAt = 0;
  std::string why;
};

}  // namespace

// Searches from the front. The pointer leads into `values` and holds only until that vector
// changes.
const JsonValue* JsonValue::Member(const std::string& key) const {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == key) return &values[i];
  }
  return nullptr;
}

bool ParseJson(const std::string& text, JsonValue& value, std::string& error) {
  // Array and Object append to what the value already holds, so it has to begin empty. `error` is
  // left untouched on success.
  value = JsonValue();
  Parser parser(text);
  return parser.Document(value, error);
}
