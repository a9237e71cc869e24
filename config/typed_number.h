// The numbers of a sensor's curve as the user types them and as they are
// shown: the C locale's, whatever the user's, with a comma taken for the
// point as well (a Czech certificate writes 100,021).
#pragma once

#include <optional>
#include <string>

// The number `text` says, with spaces around it; none when it is not a
// whole number text or not finite.
std::optional<double> TypedNumber(const std::string& text);

// R0 as certificates give it: "100.021".
std::string ResistanceText(double ohms);
// A range's end to a hundredth at most, without trailing zeros: "-200",
// "0.5", "150.25".
std::string TemperatureText(double degrees);
