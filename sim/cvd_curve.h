// A calibrated platinum sensor of its own: the Callendar-Van Dusen curve a
// calibration certificate gives, R(T) = R0 (1 + A T + B T^2) from 0 degrees
// C up and R0 (1 + A T + B T^2 + C (T - 100) T^3) below, in place of the
// catalogue family's characteristic. The sensor code and the range written
// into the transmitter still choose the family (and its table). The
// simulator works the curve out on its own rather than with the tools'
// matching library: a transmitter checked against the tools' own formula
// could not show a fault in it.
#pragma once

#include <string>
#include <vector>

namespace sim {

struct CvdCurve {
  double r0 = 0;  // ohms at 0 degrees C
  double a = 0;
  double b = 0;
  double c = 0;  // below 0 degrees C only

  // In double, rounded once to the single the resistance register holds.
  float ResistanceAt(float temperature) const;
};

// The four numbers R0, A, B and C: all finite, R0 above zero. False with
// `why` otherwise.
bool MakeCvdCurve(const std::vector<std::string>& numbers, CvdCurve& curve, std::string& why);

// What MakeCvdCurve takes, for its messages and help.
extern const char kCvdCurveTerms[];

}  // namespace sim
