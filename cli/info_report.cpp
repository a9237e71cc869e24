/*
 * Turns read-back values into the info report. One pass, Fill, gives each field to a Report, which
 * gathers the text lines, the JSON members and the keys of failed reads side by side. The public
 * functions each run that pass on a fresh Report and take the one result they need, so text, JSON
 * and the list of failed reads follow the same decisions. Finished closes the JSON object and has
 * to come after every other member.
 */
#include "cli/info_report.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "matching/matched_sensor.h"
#include "matching/table_recognition.h"
#include "readings/json_writer.h"
#include "readings/value_text.h"
#include "texts/ui_texts.h"
#include "transmitter/comm_names.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"

namespace {

// Every member the JSON report may have.
const char* const kInfoKeys[] = {
    "port",
    "identity",
    "firmware",
    "serial_number",
    "address",
    "baud_rate",
    "parity",
    "parity_letter",
    "reached_at",
    "comm_after_restart",
    "wiring",
    "wires",
    "sensor",
    "sensor_short_name",
    "sensor_code",
    "sensor_range",
    "matched_curve",
    "matched_curve_refusal",
    "filter",
    "resistance",
    "resistance_text",
    "resistance_fault",
    "resistance_flag",
    "temperature",
    "temperature_text",
    "temperature_fault",
    "temperature_flag",
    "not_read",
    "invalid",
    "error",
    "exit_code",
};
constexpr size_t kLabelWidth = 19;  // "Temperature [°C]:" and two spaces

// Characters, not bytes, for the alignment of UTF-8 labels.
size_t DisplayWidth(const std::string& utf8) {
  // Skips UTF-8 continuation bytes (10xxxxxx). "Temperature [°C]:" is 18 bytes but 17 characters,
  // which leaves two spaces of padding; counted in bytes it would get only one.
  size_t width = 0;
  for (char c : utf8)
    width += (uint8_t(c) & 0xC0) != 0x80;
  return width;
}

// The fields of the report, each with its text and its JSON member.
class Report {
 public:
  // A value that was read: its text, and its JSON token.
  void Value(const char* label, const char* key, const std::string& text,
             const std::string& token) {
    lines += LineOf(label, text);
    json.Number(key, token);
  }
  void Text(const char* label, const char* key, const std::string& text) {
    lines += LineOf(label, text);
    json.String(key, text);
  }
  // The raw value is filed under the register's name, which may differ from the key: a bad baud
  // rate gives "baud_rate" null and "baud_index" under "invalid".
  void Invalid(const char* label, const char* key, const char* registerName, uint32_t raw) {
    lines += LineOf(label, InvalidText(raw));
    json.Null(key);
    invalid.Int(registerName, raw);
  }
  // Recording the key here is what makes a value count as failed in "not_read" and for the exit
  // status.
  void NotRead(const char* label, const char* key) {
    lines += LineOf(label, kNotReadText);
    json.Null(key);
    notRead.push_back(key);
  }
  // A text line alone; its JSON members are the caller's.
  void Line(const char* label, const std::string& text) { lines += LineOf(label, text); }
  JsonObject& Json() { return json; }

  std::string TextLines() const { return lines; }
  // The whole object, which ends the report.
  const JsonObject& Finished() {
    // This changes the stored object, so call it once, after the last member. Both members are
    // added even when no read failed and no value was invalid.
    json.Strings("not_read", notRead);
    json.Object("invalid", invalid);
    return json;
  }
  const std::vector<std::string>& NotReadKeys() const { return notRead; }

 private:
  static std::string LineOf(const char* label, const std::string& text) {
    std::string line = std::string(label) + ":";
    // A label with its colon may take at most kLabelWidth characters: the subtraction is unsigned,
    // and a longer label would wrap it round to a huge count.
    line.append(kLabelWidth - DisplayWidth(line), ' ');
    return line + text + "\n";
  }

  std::string lines;
  JsonObject json, invalid;
  std::vector<std::string> notRead;
};

void ReportMeasured(Report& report, const char* label, const char* key, std::optional<float> value,
                    const char* faultText) {
  // One key gives four members: for "resistance" also "resistance_text", "resistance_fault" and
  // "resistance_flag". All four are written in each case, so a reader of the JSON can rely on
  // finding them.
  const std::string textKey = std::string(key) + "_text", faultKey = std::string(key) + "_fault",
                    flagKey = std::string(key) + "_flag";
  // A missing measurement has no text and no fault state to tell, so both are null and the flag
  // says it was missed.
  if (!value) {
    report.NotRead(label, key);
    report.Json().Null(textKey).Null(faultKey).String(flagKey, FlagName(ValueFlag::kMissed));
    return;
  }
  const std::string text = MeasuredText(*value, faultText);
  const std::string number = MachineNumber(*value);
  // A value may have been read and still have no number. The JSON then holds null without listing
  // the key in "not_read"; the flag gives the reason.
  report.Value(label, key, text, number.empty() ? "null" : number);
  report.Json().String(textKey, text).Bool(faultKey, IsNoValue(*value));
  const ValueFlag flag = FlagOf(*value);
  if (flag == ValueFlag::kNone) {
    report.Json().Null(flagKey);
  } else {
    report.Json().String(flagKey, FlagName(flag));
  }
}

// " (after restart; reached at 19200)" when the stored setting is not the
// one in effect.
std::string Pending(bool differs, const std::string& reached) {
  // With address 5 stored and the transmitter reached at 1, the text reads "5 (after restart;
  // reached at 1)", while the JSON "address" is plainly 5.
  return differs ? " (after restart; reached at " + reached + ")" : "";
}

void Comm(Report& report, const CommRegisters& comm, const InfoSubject& subject) {
  // The reached settings must hold valid indexes: the rate indexes BaudRateTable unchecked, and
  // the parity's text is made into a string even when nothing is pending.
  const CommSettings& reached = subject.reached;
  // The address is the one in effect: the transmitter answered at it.
  const bool otherRate = subject.reachedIsInEffect && comm.baudIndex != reached.baudIndex;
  // Rate and parity are compared only where the line really runs at the reached ones; the address
  // is compared in every case.
  const bool otherParity = subject.reachedIsInEffect && comm.parityIndex != reached.parityIndex;
  if (comm.address >= kMinSlaveAddress && comm.address <= kMaxSlaveAddress) {
    report.Value(
        "Address", "address",
        IntText(comm.address) + Pending(comm.address != reached.address, IntText(reached.address)),
        IntText(comm.address));
  } else {
    report.Invalid("Address", "address", "address", comm.address);
  }
  if (const std::optional<uint32_t> rate = BaudRateOf(comm.baudIndex)) {
    const std::string reachedRate = IntText(int32_t(BaudRateTable[reached.baudIndex]));
    report.Value("Baud rate", "baud_rate",
                 IntText(int32_t(*rate)) + Pending(otherRate, reachedRate),
                 IntText(int32_t(*rate)));
  } else {
    report.Invalid("Baud rate", "baud_rate", "baud_index", comm.baudIndex);
  }
  if (const char* parity = ParityText(comm.parityIndex)) {
    // Parity needs two JSON members, its name and its letter, so the text line is written alone
    // and the members follow by hand.
    report.Line("Parity", parity + Pending(otherParity, ParityText(reached.parityIndex)));
    report.Json()
        .String("parity", parity)
        .String("parity_letter", std::string(1, ParityLetter(uint8_t(comm.parityIndex))));
  } else {
    report.Invalid("Parity", "parity", "parity_index", comm.parityIndex);
  }
  // A stored value outside the lists differs from the reached one too, so it can set this flag
  // although its text line says only that it is invalid.
  const bool pending = comm.address != reached.address || otherRate || otherParity;
  JsonObject at;
  at.Int("address", reached.address)
      .Int("baud_rate", BaudRateTable[reached.baudIndex])
      .String("parity_letter", std::string(1, ParityLetter(reached.parityIndex)));
  report.Json().Object("reached_at", at).Bool("comm_after_restart", pending);
}

// A number of the curve, as exact as a profile needs to restore it.
std::string CurveNumber(double value) {
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  // JSON's own form, exponent and all: "-5.800068537e-07".
  char text[32];
  // Ten significant digits take at most 17 characters here, sign and three-digit exponent
  // included, so the buffer is wide enough.
  snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The table and the range must both be present, since they are dereferenced unchecked; Fill tests
// them before the call.
void CustomTable(Report& report, const InfoSubject& subject, const ReadBackValues& values) {
  const ResistanceRange& range = *values.range;
  JsonObject ohms;
  ohms.Number("lower_ohm", CurveNumber(range.lower)).Number("upper_ohm", CurveNumber(range.upper));
  report.Json().Object("sensor_range", ohms);
  // The range is already in the JSON at this point; without a catalogue only the curve is left
  // out.
  if (subject.catalogue == nullptr) return;
  const TableRecognition seen = RecognizeTable(*values.table, range, *subject.catalogue);
  report.Line("Matched curve", RecognitionText(seen));
  report.Line("Catalogue curve", DifferenceText(seen));
  // When no curve fits, "matched_curve" is null and the refusal says why. The two text lines above
  // are written in either case.
  if (!seen.fitted) {
    report.Json().Null("matched_curve").String("matched_curve_refusal", seen.why);
    return;
  }
  JsonObject curve;
  curve.Number("r0", CurveNumber(seen.curve.r0))
      .Number("a", CurveNumber(seen.curve.a))
      .Number("b", CurveNumber(seen.curve.b))
      .Number("c", CurveNumber(seen.curve.c))
      .Number("low_c", CurveNumber(seen.low))
      .Number("high_c", CurveNumber(seen.high))
      .Number("fit_error_c", CurveNumber(seen.fitError));
  // The nearest type's name and its distance are left out together when there is none to name.
  if (seen.nearest != nullptr) {
    curve.String("nearest", seen.nearest->Name())
        .Number("nearest_difference_c", CurveNumber(seen.difference));
  }
  report.Json().Object("matched_curve", curve);
}

// Fills `report` in the order of the window tool's fields.
void Fill(Report& report, const InfoSubject& subject, const ReadBackValues& values) {
  report.Text("Port", "port", subject.port);
  report.Text("Identity", "identity", subject.identity);
  if (values.firmwareVersion) {
    report.Text("Firmware", "firmware", VersionText(*values.firmwareVersion));
  } else {
    report.NotRead("Firmware", "firmware");
  }
  if (values.serialNumber) {
    const std::string text = SerialNumberText(*values.serialNumber);
    report.Value("Serial number", "serial_number", text, text);
  } else {
    report.NotRead("Serial number", "serial_number");
  }

  if (values.comm) {
    Comm(report, *values.comm, subject);
  } else {
    report.NotRead("Address", "address");
    report.NotRead("Baud rate", "baud_rate");
    report.NotRead("Parity", "parity");
  }

  if (!values.wiring) {
    report.NotRead("Wiring", "wiring");
  } else if (const char* wiring = WiringText(*values.wiring)) {
    report.Text("Wiring", "wiring", wiring);
    // The register counts up from the wiring with the fewest wires, so its value is an offset and
    // not the number of wires.
    report.Json().Int("wires", zv3::kFewestWires + *values.wiring);
  } else {
    report.Invalid("Wiring", "wiring", "wiring", *values.wiring);
  }
  if (!values.sensorTableRead) {
    report.NotRead("Sensor", "sensor");
  } else {
    // Once the table was read, a null sensor means that no catalogue entry matched, not that a
    // read failed.
    report.Text("Sensor", "sensor", values.sensor ? values.sensor->Name() : kCustomTableText);
    if (values.sensor) report.Json().String("sensor_short_name", values.sensor->ShortName());
  }
  // The code appears in the JSON only. When it is missing the member is left out, with no null and
  // no entry in "not_read".
  if (values.sensorCode) report.Json().Int("sensor_code", *values.sensorCode);
  if (values.sensorTableRead && values.sensor == nullptr && values.table && values.range)
    CustomTable(report, subject, values);
  if (!values.filter) {
    report.NotRead("Filter [s]", "filter");
  } else if (*values.filter <= zv3::kMaxFilterSeconds) {
    report.Value("Filter [s]", "filter", IntText(*values.filter), IntText(*values.filter));
  } else {
    report.Invalid("Filter [s]", "filter", "filter", *values.filter);
  }

  std::optional<float> resistance, temperature;
  // Both quantities come from the one measurement, so a failed read puts both keys in "not_read".
  if (values.measurement) {
    resistance = values.measurement->resistance;
    temperature = values.measurement->temperature;
  }
  ReportMeasured(report, "Resistance [Ohm]", "resistance", resistance, ui::kResistanceFault);
  ReportMeasured(report, "Temperature [°C]", "temperature", temperature, ui::kTemperatureFault);
}

}  // namespace

std::string InfoText(const InfoSubject& subject, const ReadBackValues& values) {
  Report report;
  Fill(report, subject, values);
  return report.TextLines();
}

std::string InfoJson(const InfoSubject& subject, const ReadBackValues& values,
                     const std::string& error, int exitCode) {
  Report report;
  Fill(report, subject, values);
  // These two come before "not_read" and "invalid", which Finished adds.
  if (!error.empty()) report.Json().String("error", error).Int("exit_code", exitCode);
  return report.Finished().Text();
}

std::string InfoJsonLine(const InfoSubject& subject, const ReadBackValues& values) {
  Report report;
  Fill(report, subject, values);
  return report.Finished().Inline();
}

// Looks in kInfoKeys, a list kept by hand: a new top-level member in Fill needs its key there too.
// Members of nested objects, such as "r0" or "lower_ohm", are not in it.
bool IsInfoKey(const std::string& key) {
  for (const char* known : kInfoKeys) {
    if (key == known) return true;
  }
  return false;
}

// Runs the whole pass for its list of keys alone. A default subject is enough, because whether a
// read failed depends only on the values; having no catalogue, it also spares the matching of a
// custom table.
std::vector<std::string> NotRead(const ReadBackValues& values) {
  Report report;
  Fill(report, InfoSubject(), values);
  return report.NotReadKeys();
}
