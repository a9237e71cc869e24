// What the sensor matching dialog says of the values typed into it, in
// Czech: the fit of the table made of them, or why they are refused; and
// what the tool says of a change the transmitter did not take.
#pragma once

#include <string>

#include "matching/matched_sensor.h"
#include "transmitter/transmitter_steps.h"

// "Chyba tabulky: 0.004 °C (stupeň 7)" for a sensor made, else why not.
std::string MatchText(const MatchedSensor& matched);
// The edit `valueIndex` of ui::kMatchValueNames holds no number.
std::string NotANumberText(int valueIndex);
// "Čidlo nebylo zapsáno: převodník nepřijal odemčení."
std::string WriteRefusedText(RefusedStep step);
