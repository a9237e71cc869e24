/*
 * Compares and words the settings of a `set` run, and works out which communication settings apply
 * after a restart. Most functions walk the SetSettings() table, so their texts come in its order,
 * and each row supplies its own label, text and read-back. Communication rows also carry two
 * member pointers: `stored` for the register and `inEffect` for the setting the transmitter
 * answers at. An empty optional means not changed in SetOptions, and not read in the read-back
 * values.
 */
#include "cli/set_check.h"

#include "matching/number_words.h"
#include "readings/value_text.h"
#include "texts/list_text.h"
#include "transmitter/comm_settings.h"

std::vector<std::string> ChangeTexts(const SetOptions& changes, const SensorCatalogue& catalogue) {
  std::vector<std::string> texts;
  for (const SetSetting& setting : SetSettings()) {
    if (const std::optional<uint16_t> value = changes.ChangeOf(setting)) {
      texts.push_back(ChangeText(setting, *value, catalogue));
    }
  }
  return texts;
}

namespace {

// A matched sensor's registers read back bit for bit as written.
void MatchedReadBack(const SensorSetting& written, const ReadBackValues& values,
                     std::vector<std::string>& problems) {
  // The checks below dereference the table and the code, so both must be there. A missing range
  // passes only when the table was recognised as a catalogue sensor's, which is reported further
  // down.
  if (!values.table || !values.sensorCode || (values.sensor == nullptr && !values.range)) {
    problems.push_back("the matched sensor's table, range and code could not be read back");
    return;
  }
  for (int j = 0; j < kSensorTableSize; ++j) {
    // Bits are compared rather than floats: == would take -0.0 for 0.0, and would find a NaN
    // different from itself.
    if (BitsOfSingle(values.table->a[j]) != BitsOfSingle(written.table.a[j])) {
      problems.push_back(
          Worded("the sensor table reads back with a%d = %.9g (0x%08X), not %.9g "
                 "(0x%08X) as written",
                 j, double(values.table->a[j]), unsigned(BitsOfSingle(values.table->a[j])),
                 double(written.table.a[j]), unsigned(BitsOfSingle(written.table.a[j]))));
      // The first differing coefficient is enough; the range and the code are still checked after
      // it.
      break;
    }
  }
  // A table that is a catalogue entry's has no range read with it.
  if (values.range && !SameBits(*values.range, written.range)) {
    problems.push_back(Worded("the sensor range reads back as %.9g..%.9g ohm, not %.9g..%.9g ohm",
                              double(values.range->lower), double(values.range->upper),
                              double(written.range.lower), double(written.range.upper)));
  } else if (!values.range) {
    problems.push_back("the matched sensor's table reads back as a catalogue type's");
  }
  if (*values.sensorCode != written.code) {
    problems.push_back(Worded("the sensor code reads back as %u, not %u",
                              unsigned(*values.sensorCode), unsigned(written.code)));
  }
}

}  // namespace

std::vector<std::string> ReadBackProblems(const SetOptions& written, const ReadBackValues& values,
                                          const SensorCatalogue& catalogue) {
  std::vector<std::string> problems;
  for (const SetSetting& setting : SetSettings()) {
    const std::optional<uint16_t> value = written.ChangeOf(setting);
    if (!value) continue;
    // kMatchedSensor marks a curve, not a catalogue type, so the registers are compared instead.
    // The row is checked too, since another setting could have the same number as its value; this
    // needs SensorRow() to refer to the table's own element.
    if (*value == kMatchedSensor && &setting == &SensorRow() && written.matched) {
      MatchedReadBack(written.matched->setting, values, problems);
      continue;
    }
    const std::optional<uint16_t> read = setting.readBack(values, catalogue);
    const std::string the = std::string("the ") + setting.label;
    if (!read) {
      // A problem does not end the loop: every written setting is checked, so the caller can tell
      // them all at once.
      problems.push_back(the + " could not be read back");
    } else if (*read != *value) {
      problems.push_back(the + " reads back as " + setting.text(*read, catalogue) + ", not " +
                         setting.text(*value, catalogue));
    }
  }
  return problems;
}

std::string HeldText(const ReadBackValues& values, const CommSettings& reached,
                     const SensorCatalogue& catalogue) {
  std::vector<std::string> held, commNotRead;
  for (const SetSetting& setting : SetSettings()) {
    const std::optional<uint16_t> value = setting.readBack(values, catalogue);
    if (!value && setting.IsComm()) {
      // Read together: all of them or none.
      commNotRead.push_back(setting.label);
    } else if (!value) {
      held.push_back(std::string(setting.label) + " " + kNotReadText);
    } else {
      // `inEffect` is followed only for communication rows, the ones that wait for a restart. With
      // 9 stored while the transmitter answers at 1, the text is "address 9 (after restart)".
      const bool pending = setting.IsComm() && *value != reached.*setting.inEffect;
      held.push_back(ChangeText(setting, *value, catalogue) + (pending ? " (after restart)" : ""));
    }
  }
  // The unread communication labels share one "not read", placed after all the other settings.
  if (!commNotRead.empty()) held.push_back(ListText(commNotRead, " and ") + " " + kNotReadText);
  return ListText(held);
}

CommSettings CommAfterRestart(const std::optional<CommRegisters>& registers,
                              const CommSettings& current) {
  CommSettings after = current;
  if (!registers) return after;
  // Each register is judged by itself, and before it is narrowed to 8 bits: 265 cut down first
  // would pass as address 9. An address of 0 with a valid rate index keeps the current address but
  // takes the new rate.
  if (registers->address >= kMinSlaveAddress && registers->address <= kMaxSlaveAddress) {
    after.address = uint8_t(registers->address);
  }
  if (registers->baudIndex < kBaudIndexCount) after.baudIndex = uint8_t(registers->baudIndex);
  if (registers->parityIndex < kParityIndexCount) {
    after.parityIndex = uint8_t(registers->parityIndex);
  }
  return after;
}

CommRegisters CommWritten(const SetOptions& changes, const CommSettings& current) {
  CommRegisters comm = {current.address, current.baudIndex, current.parityIndex};
  for (const SetSetting& setting : SetSettings()) {
    const std::optional<uint16_t> value = changes.ChangeOf(setting);
    // Unchanged settings come from what is in effect, not from a value already stored and waiting
    // for a restart. value_or evaluates its argument even when there is a change, so the IsComm()
    // test must come first.
    if (setting.IsComm()) comm.*setting.stored = value.value_or(current.*setting.inEffect);
  }
  return comm;
}
