// Fuzz target: arbitrary bytes as a profile for `zv3 set --from`, applied
// with and without the communication settings. Checks what the loader
// promises whatever the file holds: a refused profile changes nothing and
// says why, a fault of its JSON by a line and column within the text; a
// taken one fills every setting it is for and keeps what the options set,
// and a matched sensor's curve in it makes a table or is refused.
#include <algorithm>
#include <set>
#include <string>

#include "cli/profile.h"
#include "readings/json_reader.h"
#include "runtime/text_place.h"
#include "tests/support/fuzz_check.h"
#include "transmitter/sensor_catalogue.h"

namespace {

const SensorCatalogue& Catalogue() {
  static const SensorCatalogue catalogue;
  return catalogue;
}

// The text's last line, and the last column of its longest line: the
// farthest place a fault can be told at.
TextPlace Extent(const std::string& text) {
  TextPlace place, extent;
  for (size_t at = 0; at <= text.size();) {
    extent.column = std::max(extent.column, place.column);
    if (at == text.size()) break;
    if (const size_t end = LineEndAt(text, at)) {
      ++place.line;
      place.column = 1;
      at += end;
      continue;
    }
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) ++place.column;
    ++at;
  }
  extent.line = place.line;
  return extent;
}

size_t NumberAfter(const std::string& text, const std::string& word) {
  const size_t at = text.find(word);
  FUZZ_CHECK(at != std::string::npos);
  return std::stoul(text.substr(at + word.size()));
}

// The names of every object in `value`, each told once.
void CheckNames(const JsonValue& value) {
  FUZZ_CHECK(value.names.size() == value.values.size());
  std::set<std::string> names(value.names.begin(), value.names.end());
  FUZZ_CHECK(names.size() == value.names.size());
  for (const JsonValue& item : value.items)
    CheckNames(item);
  for (const JsonValue& member : value.values)
    CheckNames(member);
}

void CheckJson(const std::string& text) {
  JsonValue value;
  std::string error;
  if (ParseJson(text, value, error)) {
    CheckNames(value);
    return;
  }
  FUZZ_CHECK(error.rfind("not JSON at ", 0) == 0);
  const bool oneLine = text.find_first_of("\r\n") == std::string::npos;
  FUZZ_CHECK(oneLine == (error.find("line ") == std::string::npos));
  const TextPlace extent = Extent(text);
  if (!oneLine) FUZZ_CHECK(NumberAfter(error, "line ") <= extent.line);
  const size_t column = NumberAfter(error, "column ");
  FUZZ_CHECK(column >= 1 && column <= extent.column);
}

void CheckProfile(const std::string& text, bool withComm) {
  const std::span<const SetSetting> settings = SetSettings();
  SetOptions set;
  set.withComm = withComm;
  // An option given beside the profile wins over it.
  const size_t given = text.size() % settings.size();
  set.changes[given] = 7;
  const SetOptions before = set;
  std::string error;
  if (!ApplyProfile(text, Catalogue(), set, error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(set.changes == before.changes);
    return;
  }
  FUZZ_CHECK(error.empty());
  FUZZ_CHECK(set.changes[given] == 7);
  for (const SetSetting& setting : settings) {
    FUZZ_CHECK(set.ChangeOf(setting).has_value() ==
               (!setting.IsComm() || withComm || PositionOf(setting) == given));
  }
  // A matched sensor's curve comes whole, and is made into a table within
  // its limit or refused with a reason.
  if (set.ChangeOf(SensorRow()) != kMatchedSensor) return;
  FUZZ_CHECK(CheckMatch(set.match, error));
  MatchedSensor matched;
  std::optional<CurveFit> pointsFit;
  if (MakeMatch(set.match, Catalogue(), matched, pointsFit, error)) {
    FUZZ_CHECK(matched.made && matched.fit.maxError <= kTableErrorLimit);
  } else {
    FUZZ_CHECK(!error.empty() && !matched.made);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckJson(text);
  CheckProfile(text, false);
  CheckProfile(text, true);
  return 0;
}
