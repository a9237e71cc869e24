/*
 * Lets the user type a sensor's constants and temperature range, and judges them at each change.
 * PrepareWindow fills the edits from the start values, then Evaluate matches them against the
 * catalogue, shows the verdict and opens or closes the write button. The last result stays in
 * `current`, and HandleOk hands it to the caller only if a sensor was made.
 */
#include "config/sensor_match_dialog.h"

#include <string>

#include "config/match_texts.h"
#include "config/typed_number.h"
#include "resource_ids.h"

namespace {

// The order is shared by edits, the indices below and the names NotANumberText looks up; change
// them together.
constexpr int kValueIds[SensorMatchDialog::kValueCount] = {
    ZV3_MATCH_R0, ZV3_MATCH_A, ZV3_MATCH_B, ZV3_MATCH_C, ZV3_MATCH_LOW, ZV3_MATCH_HIGH};
constexpr int kR0 = 0, kA = 1, kB = 2, kC = 3, kLow = 4, kHigh = 5;
// As certificates give them: A to five significant digits, B and C to four.
constexpr int kADigits = 4, kBcDigits = 3;

std::string TextOf(const Edit& edit) {
  // One character more for the terminator GetText writes; the resize drops it again. Five typed
  // characters take a buffer of six and leave a string of five.
  std::string text(size_t(edit.GetTextLength()) + 1, '\0');
  text.resize(size_t(edit.GetText(text.data(), int(text.size()))));
  return text;
}

}  // namespace

SensorMatchDialog::SensorMatchDialog(WindowObject* parent, const SensorCatalogue& catalogue,
                                     const SensorMatchStart& start, MatchedSensor* matched)
    : GreyDialog(parent, MAKEINTRESOURCEA(ZV3_DIALOG_SENSOR_MATCH)),
      fitText(new StaticText(this, ZV3_MATCH_FIT, kNoExchangeText, FromTemplate())),
      writeButton(new Button(this, IDOK, FromTemplate())),
      catalogue(catalogue),
      start(start),
      matched(matched) {
  for (int k = 0; k < kValueCount; ++k)
    edits[k] = new Edit(this, kValueIds[k], FromTemplate());
}

void SensorMatchDialog::PrepareWindow() {
  GreyDialog::PrepareWindow();
  // Setting an edit's text sends EN_CHANGE, which would evaluate a half-filled dialog. The flag
  // holds that back until the single Evaluate below.
  filling = true;
  edits[kR0]->SetText(ResistanceText(start.curve.r0).c_str());
  edits[kA]->SetText(ScientificText(start.curve.a, kADigits).c_str());
  edits[kB]->SetText(ScientificText(start.curve.b, kBcDigits).c_str());
  edits[kC]->SetText(ScientificText(start.curve.c, kBcDigits).c_str());
  edits[kLow]->SetText(TemperatureText(start.low).c_str());
  edits[kHigh]->SetText(TemperatureText(start.high).c_str());
  filling = false;
  Evaluate();
}

void SensorMatchDialog::HandleChildNotice(Message& message, int id) {
  // Takes the six ids to be consecutive, from R0 to HIGH.
  if (id >= ZV3_MATCH_R0 && id <= ZV3_MATCH_HIGH) {
    if (HIWORD(message.wParam) == EN_CHANGE && !filling) Evaluate();
  } else {
    GreyDialog::HandleChildNotice(message, id);
  }
}

MatchedSensor SensorMatchDialog::MatchOfTheValues(std::string& text) const {
  double values[kValueCount];
  for (int k = 0; k < kValueCount; ++k) {
    const std::string typed = TextOf(*edits[k]);
    // A certificate without C gives a curve of none.
    if (k == kC && typed.find_first_not_of(" \t") == std::string::npos) {
      values[k] = 0.0;
      continue;
    }
    const std::optional<double> value = TypedNumber(typed);
    if (!value) {
      text = NotANumberText(k);
      // The first edit without a number ends the reading, so only that one is named.
      return MatchedSensor{};
    }
    values[k] = *value;
  }
  const MatchedSensor match = MatchSensor({values[kR0], values[kA], values[kB], values[kC]},
                                          values[kLow], values[kHigh], catalogue);
  text = MatchText(match);
  return match;
}

void SensorMatchDialog::Evaluate() {
  std::string text;
  current = MatchOfTheValues(text);
  fitText->SetText(text.c_str());
  writeButton->Enable(current.made);
}

// Enter in an edit presses "Zapsat" even while it is closed: only values
// accepted are taken.
void SensorMatchDialog::HandleOk(Message& message) {
  if (!current.made) return;
  // Copied before the base class handles OK, since the caller reads it once the dialog has
  // returned IDOK.
  if (matched != nullptr) *matched = current;
  GreyDialog::HandleOk(message);
}
