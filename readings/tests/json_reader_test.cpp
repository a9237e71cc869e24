// The JSON reader of profiles: what it takes, and what it refuses.
#include <gtest/gtest.h>

#include "readings/json_reader.h"
#include "readings/json_writer.h"

namespace {

// Writes one member of each kind and reads the text back, so a change to the writer or the reader
// alone that parts the two shows here.
TEST(JsonReaderTest, TakesWhatTheWriterWrites) {
  JsonObject nested;
  nested.Int("address", 1).String("parity_letter", "E");
  JsonObject object;
  object.String("wiring", "Čtyřdrát")
      .Int("wires", 4)
      .Number("temperature", "-21.50")
      .Bool("fault", false)
      .Null("filter")
      .Strings("not_read", {"firmware", "serial_number"})
      .Object("reached_at", nested);
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ParseJson(object.Text(), value, error)) << error;
  ASSERT_EQ(value.kind, JsonValue::kObject);
  EXPECT_EQ(value.Member("wiring")->text, "Čtyřdrát");  // back from its \u escapes
  EXPECT_EQ(value.Member("wires")->text, "4");
  // The writer was given the digits "-21.50" as text; the reader's number is compared by value, so
  // the last zero does not matter.
  EXPECT_EQ(value.Member("temperature")->number, -21.5);
  EXPECT_EQ(value.Member("fault")->kind, JsonValue::kBool);
  EXPECT_EQ(value.Member("filter")->kind, JsonValue::kNull);
  EXPECT_EQ(value.Member("not_read")->items.size(), 2u);
  EXPECT_EQ(value.Member("reached_at")->Member("parity_letter")->text, "E");
  // An absent name gives null, not an empty value, so a caller whose member may be left out has to
  // check before it dereferences.
  EXPECT_EQ(value.Member("nothing"), nullptr);
  EXPECT_EQ(value.names.front(), "wiring");  // members keep their order
}

TEST(JsonReaderTest, EscapesAndSurrogatePairs) {
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ParseJson(R"("a\"b\\c\/\n\u00e1\ud83d\ude00")", value, error)) << error;
  EXPECT_EQ(value.text, "a\"b\\c/\n\xC3\xA1\xF0\x9F\x98\x80");
}

TEST(JsonReaderTest, RefusesWhatIsNotJson) {
  // Besides cut-off texts and broken syntax, the list holds half a surrogate pair on its own, a
  // raw tab inside a string, a second value after the first, a name given twice, and arrays nested
  // far deeper than in the other cases.
  const char* const bad[] = {
      "",
      "{",
      "{\"a\": 1,}",
      "{\"a\" 1}",
      "{a: 1}",
      "[1, 2",
      "01",
      "1.",
      "-",
      "1e",
      "tru",
      "\"abc",
      "\"\\x\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"a\tb\"",
      "{} {}",
      "{\"a\": 1, \"a\": 2}",
      "nul",
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
  };
  for (const char* text : bad) {
    JsonValue value;
    std::string error;
    EXPECT_FALSE(ParseJson(text, value, error)) << text;
    // rfind with position 0 can match only at the start, so 0 means that the message begins with
    // these words.
    EXPECT_EQ(error.rfind("not JSON at ", 0), 0u) << text << ": " << error;
  }
}

TEST(JsonReaderTest, TellsTheLineAndColumnOfAFault) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"one line: the column alone", "{\"a\": tru}", "not JSON at column 7: an unknown word"},
      {"after line ends of LF", "{\n  \"a\": 1,\n  \"b\" 2\n}",
       "not JSON at line 3, column 7: a member without :"},
      {"CR LF is one line end", "{\r\n\"a\": 1\r\n,}\r\n",
       "not JSON at line 3, column 2: a member without a name"},
      {"a lone CR ends a line too", "[1,\r2,\r\r x]", "not JSON at line 4, column 2: not a value"},
      {"a column counts characters, not bytes", "{\"čaj\": \"ůž\" 1}",
       "not JSON at column 14: an object without , or }"},
      {"a name given twice is told where it starts again", "{\n\"a\": 1,\n  \"a\": 2}",
       "not JSON at line 3, column 3: a member named twice"},
      {"text after the value", "{}\n\n  {}", "not JSON at line 3, column 3: text after the value"},
      {"an end too early is told at the end", "{\"a\":\n",
       "not JSON at line 2, column 1: the text ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonValue value;
    std::string error;
    EXPECT_FALSE(ParseJson(c.text, value, error));
    EXPECT_EQ(error, c.error);
  }
}

// Many members, as a hostile or broken profile may hold: all are kept, in
// order, and a name given twice is still found among them, however far
// apart the two are. (Their speed is a figure of bench/json.sh.)
TEST(JsonReaderTest, ChecksNamesAmongManyMembers) {
  constexpr int kMembers = 80000;
  // The object stays open here: the first parse adds the closing brace, the later ones a repeated
  // member and then the brace.
  std::string text = "{";
  for (int i = 0; i < kMembers; ++i)
    text += (i > 0 ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ParseJson(text + "}", value, error)) << error;
  ASSERT_EQ(value.names.size(), size_t(kMembers));
  // Names and values are parallel lists, so the same index in both belongs to one member.
  EXPECT_EQ(value.names[12345], "m12345");
  EXPECT_EQ(value.values.back().text, std::to_string(kMembers - 1));

  // Repeats the first, the middle and the last name, so that a check against neighbours only, or
  // against the start only, would fail.
  for (int twice : {0, kMembers / 2, kMembers - 1}) {
    SCOPED_TRACE(twice);
    const std::string again = ",\"m" + std::to_string(twice) + "\":0}";
    EXPECT_FALSE(ParseJson(text + again, value, error));
    // The text is one line of ASCII, so its size is also its last column. The added comma stands
    // one column after it and the quote that opens the repeated name two after it, where the fault
    // is told.
    EXPECT_EQ(error,
              "not JSON at column " + std::to_string(text.size() + 2) + ": a member named twice");
  }
}

}  // namespace
