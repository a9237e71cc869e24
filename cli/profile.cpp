/*
 * Turns the JSON of an info report into the register changes of a set command. LoadProfile reads
 * the file and passes its text to ApplyProfile, which parses it, refuses a foreign or failed
 * report and fills a copy of the options. The copy replaces the caller's options only once every
 * value has converted. Changes the options already hold win over the profile.
 */
#include "cli/profile.h"

#include <cstdio>

#include "cli/info_report.h"
#include "cmdline/number_value.h"
#include "platform/program_file.h"
#include "readings/json_reader.h"

namespace {

// What Notepad puts before a file it saves as UTF-8; no part of the JSON.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kMatchedCurveKey[] = "matched_curve";

bool MatchFromProfile(const JsonValue& curve, MatchOptions& match, std::string& error) {
  struct Member {
    const char* key;
    double* value;
  };
  double r0, a, b, c, low, high;
  const Member members[] = {{"r0", &r0}, {"a", &a},       {"b", &b},
                            {"c", &c},   {"low_c", &low}, {"high_c", &high}};
  for (const Member& member : members) {
    const JsonValue* value = curve.Member(member.key);
    if (value == nullptr || value->kind != JsonValue::kNumber) {
      error = std::string("the profile's ") + kMatchedCurveKey + "." + member.key +
              (value == nullptr ? " is missing" : " is not a number");
      return false;
    }
    *member.value = value->number;
  }
  // Reached only with all six numbers read, so a failure above leaves match untouched. The reset
  // clears whatever the match held before.
  match = MatchOptions();
  match.r0 = r0;
  match.a = a;
  match.b = b;
  match.c = c;
  match.range = TemperatureRange{low, high};
  return true;
}

}  // namespace

bool ApplyProfile(const std::string& json, const SensorCatalogue& catalogue, SetOptions& set,
                  std::string& error) {
  JsonValue profile;
  const bool marked = json.rfind(kUtf8Mark, 0) == 0;
  // sizeof counts the literal's closing zero, so 4 - 1 = 3 bytes are skipped.
  if (!ParseJson(marked ? json.substr(sizeof kUtf8Mark - 1) : json, profile, error)) return false;
  if (profile.kind != JsonValue::kObject) {
    error = "the profile is no object of zv3 info --json";
    return false;
  }
  // The loop over the settings looks up only the keys it wants, so an unknown member would
  // otherwise pass unnoticed.
  for (const std::string& key : profile.names) {
    if (!IsInfoKey(key)) {
      error = "the profile has a member " + Quoted(key) + " that zv3 info does not write";
      return false;
    }
  }
  if (profile.Member("error") != nullptr) {
    error = "the profile is the report of an info that failed";
    return false;
  }
  // Checked whole before anything is taken, so that a bad profile changes nothing.
  SetOptions filled = set;
  // A matched sensor comes back as its curve and range, made into its
  // table again as --sensor cvd makes it.
  std::optional<uint16_t>& sensor = filled.changes[PositionOf(SensorRow())];
  const JsonValue* matched = profile.Member(kMatchedCurveKey);
  // A sensor given by the options leaves the curve unused. Setting the sensor here also makes the
  // loop below skip its row.
  if (!sensor && matched != nullptr && matched->kind == JsonValue::kObject) {
    if (!MatchFromProfile(*matched, filled.match, error)) return false;
    sensor = kMatchedSensor;
  }
  for (const SetSetting& setting : SetSettings()) {
    std::optional<uint16_t>& change = filled.changes[PositionOf(setting)];
    // Without withComm the communication settings are not even looked up, so a profile may lack
    // them.
    if (change || (setting.IsComm() && !set.withComm)) continue;
    const JsonValue* member = profile.Member(setting.profileKey);
    std::string why = "is missing";
    uint16_t value;
    // For an absent member the test stops before fromProfile, and why still says "is missing".
    if (member == nullptr || !setting.fromProfile(*member, catalogue, value, why)) {
      error = std::string("the profile's ") + setting.profileKey + " " + why;
      return false;
    }
    change = value;
  }
  set = filled;
  return true;
}

bool LoadProfile(const SensorCatalogue& catalogue, SetOptions& set, std::string& error) {
  std::string json, why;
  if (ReadWholeFile(set.profile, kSettingsFileLimit, json, why) != FileRead::kRead) {
    error = "cannot read the profile " + set.profile + ": " + why;
    return false;
  }
  if (!ApplyProfile(json, catalogue, set, error)) {
    error = set.profile + ": " + error;
    return false;
  }
  return true;
}
