/*
 * Turns four texts into the coefficients of a platinum resistance curve and works out resistances
 * from them. The curve is assigned only once all four are accepted.
 */
#include "sim/cvd_curve.h"

#include "cmdline/number_value.h"

namespace sim {

namespace {

constexpr size_t kCvdTermCount = 4;
// Above it the C term is left out.
constexpr double kCvdUpperStart = 0;
constexpr double kCvdCTermOffset = 100;

}  // namespace

const char kCvdCurveTerms[] = "R0, A, B and C (finite numbers, R0 above 0)";

float CvdCurve::ResistanceAt(float temperature) const {
  const double t = temperature;
  double ratio = 1 + a * t + b * t * t;
  // At -100 the factor on c is -200 * -1000000 = 2e8; at 0 it is zero, so the curve has no step
  // there.
  if (t < kCvdUpperStart) ratio += c * (t - kCvdCTermOffset) * t * t * t;
  return float(r0 * ratio);
}

bool MakeCvdCurve(const std::vector<std::string>& numbers, CvdCurve& curve, std::string& why) {
  double terms[kCvdTermCount];
  bool good = numbers.size() == kCvdTermCount;
  for (size_t i = 0; good && i < kCvdTermCount; ++i)
    good = ParseReal(numbers[i], terms[i]);
  if (!good || !(terms[0] > 0)) {
    why = std::string("a Callendar-Van Dusen curve takes ") + kCvdCurveTerms;
    return false;
  }
  curve = {terms[0], terms[1], terms[2], terms[3]};
  return true;
}

}  // namespace sim
