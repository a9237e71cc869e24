#include "cli/profile.h"

#include "cli/info_report.h"
#include "cli/json_reader.h"
#include "cli/option_values.h"
#include "transmitter/comm_names.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_names.h"

namespace {

// The member `key` as a whole number within [min, max].
bool WholeMember(const JsonValue& profile, const char* key, uint64_t min, uint64_t max,
                 uint64_t& value, std::string& error) {
  const JsonValue* member = profile.Member(key);
  std::string why;
  if (member == nullptr || member->kind != JsonValue::kNumber ||
      !ParseWhole(member->text, min, max, value)) {
    error = std::string("the profile's ") + key + " is " +
            (member == nullptr
                 ? "missing"
                 : "not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return false;
  }
  return true;
}

bool TextMember(const JsonValue& profile, const char* key, std::string& text, std::string& error) {
  const JsonValue* member = profile.Member(key);
  if (member == nullptr || member->kind != JsonValue::kString) {
    error = std::string("the profile's ") + key + " is " +
            (member == nullptr ? "missing" : "not a text");
    return false;
  }
  text = member->text;
  return true;
}

bool Input(const JsonValue& profile, const SensorCatalogue& catalogue, SetOptions& set,
           std::string& error) {
  uint64_t number;
  if (!set.wiring) {
    if (!WholeMember(profile, "wires", kFewestWires, kFewestWires + zv3::kWiringCount - 1, number,
                     error)) {
      return false;
    }
    set.wiring = uint16_t(number - kFewestWires);
  }
  if (set.sensor == nullptr) {
    std::string name;
    if (!TextMember(profile, "sensor", name, error)) return false;
    set.sensor = FindSensorByName(catalogue, name);
    if (set.sensor == nullptr) {
      error = "the profile's sensor " + Quoted(name) + " is no sensor type of the catalogue";
      return false;
    }
  }
  if (!set.filter) {
    if (!WholeMember(profile, "filter", 0, zv3::kMaxFilterSeconds, number, error)) return false;
    set.filter = uint16_t(number);
  }
  return true;
}

bool Comm(const JsonValue& profile, SetOptions& set, std::string& error) {
  uint64_t number;
  std::string why;
  if (!set.newAddress) {
    if (!WholeMember(profile, "address", kMinSlaveAddress, kMaxSlaveAddress, number, error)) {
      return false;
    }
    set.newAddress = uint8_t(number);
  }
  if (!set.newBaudIndex) {
    uint8_t index;
    const JsonValue* rate = profile.Member("baud_rate");
    if (rate == nullptr || rate->kind != JsonValue::kNumber ||
        !BaudIndexValue(rate->text, index, why)) {
      error = "the profile's baud_rate is " + (rate == nullptr ? std::string("missing") : why);
      return false;
    }
    set.newBaudIndex = index;
  }
  if (!set.newParityIndex) {
    std::string letter;
    uint8_t index;
    if (!TextMember(profile, "parity_letter", letter, error)) return false;
    if (letter.size() != 1 || !ParseParity(letter, index)) {
      error = "the profile's parity_letter " + Quoted(letter) + " is not N, O, E or M";
      return false;
    }
    set.newParityIndex = index;
  }
  return true;
}

}  // namespace

bool ApplyProfile(const std::string& json, const SensorCatalogue& catalogue, SetOptions& set,
                  std::string& error) {
  JsonValue profile;
  if (!ParseJson(json, profile, error)) return false;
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
  if (!Input(profile, catalogue, filled, error)) return false;
  if (set.withComm && !Comm(profile, filled, error)) return false;
  set = filled;
  return true;
}
