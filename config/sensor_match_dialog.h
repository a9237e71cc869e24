// The "Přizpůsobení čidla" dialog: a calibrated sensor's own curve (R0, A,
// B, C) and the range its table is for, typed in; as they are typed, the
// error of the table made of them, or why they are refused. "Zapsat" is
// open only while they are accepted.
#pragma once

#include "config/comm_settings_dialog.h"
#include "framework/control.h"
#include "matching/matched_sensor.h"

// What the dialog opens with.
struct SensorMatchStart {
  CvdCurve curve;
  double low, high;  // °C
};

class SensorMatchDialog : public GreyDialog {
 public:
  // The edits, in the order of ui::kMatchValueNames.
  static constexpr int kValueCount = 6;

  // On "Zapsat", `matched` (not null) is the match of the values accepted.
  SensorMatchDialog(WindowObject* parent, const SensorCatalogue& catalogue,
                    const SensorMatchStart& start, MatchedSensor* matched);

  void PrepareWindow() override;
  void HandleChildNotice(Message& message, int id) override;
  void HandleOk(Message& message) override;

 private:
  // The match of the values as they are now, told in the fit's text.
  void Evaluate();
  MatchedSensor MatchOfTheValues(std::string& text) const;

  Edit* edits[kValueCount];
  StaticText* fitText;
  Button* writeButton;
  const SensorCatalogue& catalogue;
  SensorMatchStart start;
  MatchedSensor* matched;
  MatchedSensor current{};
  // While the start values are filled in, their changes wait for the last.
  bool filling = false;
};
