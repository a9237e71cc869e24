#include "cli/info_report.h"

#include <optional>

#include "cli/json_writer.h"
#include "cli/value_text.h"
#include "config/ui_texts.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"

namespace {

constexpr char kNotReadText[] = "not read";
constexpr size_t kLabelWidth = 19;  // "Temperature [°C]:" and two spaces

// Characters, not bytes, for the alignment of UTF-8 labels.
size_t DisplayWidth(const std::string& utf8) {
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
    lines += Line(label, text);
    json.Number(key, token);
  }
  void Text(const char* label, const char* key, const std::string& text) {
    lines += Line(label, text);
    json.String(key, text);
  }
  void Invalid(const char* label, const char* key, const char* registerName, uint32_t raw) {
    lines += Line(label, InvalidText(raw));
    json.Null(key);
    invalid.Int(registerName, raw);
  }
  void NotRead(const char* label, const char* key) {
    lines += Line(label, kNotReadText);
    json.Null(key);
    notRead.push_back(key);
  }
  JsonObject& Json() { return json; }

  std::string TextLines() const { return lines; }
  std::string JsonText() {
    json.Strings("not_read", notRead);
    json.Object("invalid", invalid);
    return json.Text();
  }
  const std::vector<std::string>& NotReadKeys() const { return notRead; }

 private:
  static std::string Line(const char* label, const std::string& text) {
    std::string line = std::string(label) + ":";
    line.append(kLabelWidth - DisplayWidth(line), ' ');
    return line + text + "\n";
  }

  std::string lines;
  JsonObject json, invalid;
  std::vector<std::string> notRead;
};

void Measured(Report& report, const char* label, const char* key, const char* textKey,
              const char* faultKey, std::optional<float> value, const char* faultText) {
  if (!value) {
    report.NotRead(label, key);
    report.Json().Null(textKey).Null(faultKey);
    return;
  }
  // A fault text, "Nan" or an infinity is no JSON number: its text says it.
  const std::string text = MeasuredText(*value, faultText);
  report.Value(label, key, text, IsJsonNumber(text) ? text : "null");
  report.Json().String(textKey, text).Bool(faultKey, IsNoValue(*value));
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
    const CommRegisters& comm = *values.comm;
    if (comm.address >= kMinSlaveAddress && comm.address <= kMaxSlaveAddress) {
      report.Value("Address", "address", IntText(comm.address), IntText(comm.address));
    } else {
      report.Invalid("Address", "address", "address", comm.address);
    }
    if (const std::optional<uint32_t> rate = BaudRateOf(comm.baudIndex)) {
      report.Value("Baud rate", "baud_rate", IntText(int32_t(*rate)), IntText(int32_t(*rate)));
    } else {
      report.Invalid("Baud rate", "baud_rate", "baud_index", comm.baudIndex);
    }
    if (const char* parity = ParityText(comm.parityIndex)) {
      report.Text("Parity", "parity", parity);
    } else {
      report.Invalid("Parity", "parity", "parity_index", comm.parityIndex);
    }
  } else {
    report.NotRead("Address", "address");
    report.NotRead("Baud rate", "baud_rate");
    report.NotRead("Parity", "parity");
  }

  if (!values.wiring) {
    report.NotRead("Wiring", "wiring");
  } else if (const char* wiring = WiringText(*values.wiring)) {
    report.Text("Wiring", "wiring", wiring);
  } else {
    report.Invalid("Wiring", "wiring", "wiring", *values.wiring);
  }
  if (!values.sensorTableRead) {
    report.NotRead("Sensor", "sensor");
  } else {
    report.Text("Sensor", "sensor", values.sensor ? values.sensor->Name() : kUnknownTableText);
  }
  if (!values.filter) {
    report.NotRead("Filter [s]", "filter");
  } else if (*values.filter <= zv3::kMaxFilterSeconds) {
    report.Value("Filter [s]", "filter", IntText(*values.filter), IntText(*values.filter));
  } else {
    report.Invalid("Filter [s]", "filter", "filter", *values.filter);
  }

  std::optional<float> resistance, temperature;
  if (values.measurement) {
    resistance = values.measurement->resistance;
    temperature = values.measurement->temperature;
  }
  Measured(report, "Resistance [Ohm]", "resistance", "resistance_text", "resistance_fault",
           resistance, ui::kResistanceFault);
  Measured(report, "Temperature [°C]", "temperature", "temperature_text", "temperature_fault",
           temperature, ui::kTemperatureFault);
}

}  // namespace

std::string InfoText(const InfoSubject& subject, const ReadBackValues& values) {
  Report report;
  Fill(report, subject, values);
  return report.TextLines();
}

std::string InfoJson(const InfoSubject& subject, const ReadBackValues& values) {
  Report report;
  Fill(report, subject, values);
  return report.JsonText();
}

std::vector<std::string> NotRead(const ReadBackValues& values) {
  Report report;
  Fill(report, InfoSubject(), values);
  return report.NotReadKeys();
}
