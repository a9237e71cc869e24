#include "cli/profile.h"

#include <cstdio>

#include "cli/info_report.h"
#include "cmdline/number_value.h"
#include "platform/program_file.h"
#include "readings/json_reader.h"

namespace {

// What Notepad puts before a file it saves as UTF-8; no part of the JSON.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

}  // namespace

bool ApplyProfile(const std::string& json, const SensorCatalogue& catalogue, SetOptions& set,
                  std::string& error) {
  JsonValue profile;
  const bool marked = json.rfind(kUtf8Mark, 0) == 0;
  if (!ParseJson(marked ? json.substr(sizeof kUtf8Mark - 1) : json, profile, error)) return false;
  if (profile.kind != JsonValue::kObject) {
    error = "the profile is no object of zv3 info --json";
    return false;
  }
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
  for (const SetSetting& setting : SetSettings()) {
    std::optional<uint16_t>& change = filled.changes[PositionOf(setting)];
    if (change || (setting.IsComm() && !set.withComm)) continue;
    const JsonValue* member = profile.Member(setting.profileKey);
    std::string why = "is missing";
    uint16_t value;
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
