// The help's running text: words and, in a list such as a CSV header,
// the pieces after its commas, in lines that fit; and the columns that
// the --csv help names, the header's own.
#include "cli/help_text.h"

#include <gtest/gtest.h>

#include "cli/log_command.h"
#include "readings/log_line.h"
#include "readings/reading_fields.h"

namespace {

TEST(HelpTextTest, AListBreaksAfterACommaAndWordsStayWhole) {
  const struct {
    const char* text;
    size_t width;
    const char* wrapped;
  } cases[] = {
      {"then time,address,serial after it", 14, "then time,\naddress,serial\nafter it"},
      {"then time,address,serial after it", 40, "then time,address,serial after it"},
      {"a, b and c", 4, "a, b\nand\nc"},
      {"time,", 2, "time,"},
      {"longwordwithoutcommas x", 5, "longwordwithoutcommas\nx"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WrapListText(c.text, c.width), c.wrapped) << c.text;
  // Running text keeps a list whole.
  EXPECT_EQ(WrapText("then time,address,serial after it", 14),
            "then\ntime,address,serial\nafter it");
}

TEST(HelpTextTest, TheCsvHelpNamesTheHeadersColumnsInLinesThatFit) {
  const SensorCatalogue catalogue;
  const std::string help = LogHelp(catalogue);
  const size_t start = help.find("  --csv ");
  ASSERT_NE(start, std::string::npos) << help;
  const size_t end = help.find("\n  --", start);
  // The description, its lines joined where they break.
  std::string description = help.substr(start, end - start);
  for (size_t at;
       (at = description.find("\n" + std::string(kOptionColumn, ' '))) != std::string::npos;) {
    description.erase(at, 1 + kOptionColumn);
  }
  std::string header = LogCsvHeader(false);
  header.pop_back();
  EXPECT_NE(description.find(header), std::string::npos) << description;
  std::string units;
  for (const std::string& column : UnitColumns())
    units += (units.empty() ? "" : ",") + column;
  EXPECT_NE(description.find(units), std::string::npos) << description;
  for (size_t from = 0; from < help.size();) {
    const size_t lineEnd = std::min(help.find('\n', from), help.size());
    EXPECT_LE(lineEnd - from, kHelpWidth) << help.substr(from, lineEnd - from);
    from = lineEnd + 1;
  }
}

}  // namespace
