// The JSON reader of profiles: what it takes, and what it refuses.
#include <gtest/gtest.h>

#include "cli/json_reader.h"
#include "cli/json_writer.h"

namespace {

TEST(JsonReaderTest, TakesWhatTheWriterWrites) {
  // Built with the program's own writer, so the two are held to one format: what one writes, the
  // other must read back.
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
  // A number is kept both as its text, as with "4" above, and as a value, so "-21.50" compares
  // equal to -21.5.
  EXPECT_EQ(value.Member("temperature")->number, -21.5);
  EXPECT_EQ(value.Member("fault")->kind, JsonValue::kBool);
  EXPECT_EQ(value.Member("filter")->kind, JsonValue::kNull);
  EXPECT_EQ(value.Member("not_read")->items.size(), 2u);
  EXPECT_EQ(value.Member("reached_at")->Member("parity_letter")->text, "E");
  // A name that is not there gives a null pointer, so code that reads an optional member has to
  // test it before use.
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
  // Half a surrogate pair, a raw tab in a string, a repeated member and text after the value are
  // all refused. The last entry is well formed and refused for its depth alone.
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
    EXPECT_EQ(error.rfind("not JSON at byte ", 0), 0u) << text << ": " << error;
  }
}

}  // namespace
