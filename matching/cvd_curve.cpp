/*
 * Evaluates a platinum sensor's resistance curve and its slope, inverts it, and explains why a
 * curve or a temperature range cannot be used. The inversion relies on the curve rising throughout
 * the bracket it is given, which RiseEndsAt and MonotonicRefusal can establish beforehand. The
 * refusal functions return no text when there is nothing to object to.
 */
#include "matching/cvd_curve.h"

#include <cmath>
#include <limits>

#include "matching/number_words.h"

namespace {

constexpr double kIecA = 3.9083e-3;
constexpr double kIecB = -5.775e-7;
constexpr double kIecC = -4.183e-12;
constexpr double kBreakTemp = 100.0;  // the (T - 100) of the C term

constexpr int kNewtonSteps = 200;

}  // namespace

// For the IEC curve with R0 = 100, 100 °C gives 100 * (1 + 0.39083 - 0.005775) = 138.5055 ohm.
double CvdCurve::ResistanceAt(double t) const {
  double shape = 1.0 + a * t + b * t * t;
  if (t < 0.0) shape += c * (t - kBreakTemp) * t * t * t;
  return r0 * shape;
}

double CvdCurve::SlopeAt(double t) const {
  double shape = a + 2.0 * b * t;
  // The derivative of (t - 100) t^3 is 4 t^3 - 300 t^2, factored here. It is 0 at t = 0, so the
  // slope has no jump where the two pieces meet.
  if (t < 0.0) shape += c * (4.0 * t - 3.0 * kBreakTemp) * t * t;
  return r0 * shape;
}

// Newton's steps kept inside a bracket that halves when a step would leave
// it or gain too little, so a flat stretch or a poor start cannot throw the
// search off.
double CvdCurve::TemperatureAt(double resistance, double low, double high) const {
  double rLow = ResistanceAt(low);
  double rHigh = ResistanceAt(high);
  // The negated test also turns a NaN resistance away.
  if (!(resistance >= rLow && resistance <= rHigh)) return NAN;
  if (resistance == rLow) return low;
  if (resistance == rHigh) return high;
  // The start lies on the straight line between the ends. The divisor cannot be 0, as the
  // resistance is by now strictly between rLow and rHigh.
  double t = low + (high - low) * (resistance - rLow) / (rHigh - rLow);
  for (int step = 0; step < kNewtonSteps; ++step) {
    double r = ResistanceAt(t);
    if (r == resistance) return t;
    // Keeps the answer between low and high, which holds only on a rising curve.
    if (r < resistance)
      low = t;
    else
      high = t;
    double slope = SlopeAt(t);
    double next = slope > 0.0 ? t - (r - resistance) / slope : NAN;
    // A NaN from a slope that is not positive fails this comparison as well and so leads to the
    // midpoint.
    if (!(next > low && next < high)) next = 0.5 * (low + high);
    if (next == t || high - low <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(t))
      return next;
    t = next;
  }
  return t;
}

CvdCurve IecCurve(double r0) { return CvdCurve{r0, kIecA, kIecB, kIecC}; }

// With alpha 0.00385 and delta 1.5, A is 0.00390775 and B is -5.775e-7.
CvdCurve CurveFromAlphaDeltaBeta(double r0, double alpha, double delta, double beta) {
  return CvdCurve{r0, alpha * (1.0 + delta / 100.0), -alpha * delta / 1e4, -alpha * beta / 1e8};
}

std::optional<std::string> CurveLimitsRefusal(const CvdCurve& curve) {
  if (!kR0Band.Holds(curve.r0))
    return Worded("R0 %g ohm is outside %g to %g ohm", curve.r0, kR0Band.low, kR0Band.high);
  if (!kABand.Holds(curve.a))
    return Worded("A %g is outside %g to %g", curve.a, kABand.low, kABand.high);
  if (!kBBand.Holds(curve.b))
    return Worded("B %g is outside %g to %g", curve.b, kBBand.low, kBBand.high);
  if (!kCBand.Holds(curve.c))
    return Worded("C %g is outside %g to %g", curve.c, kCBand.low, kCBand.high);
  return std::nullopt;
}

std::optional<std::string> RangeRefusal(double low, double high) {
  if (!(low >= kCurveMinTemp && low <= kCurveMaxTemp))
    return Worded("the range's start %g °C is outside %g to %g °C", low, kCurveMinTemp,
                  kCurveMaxTemp);
  if (!(high >= kCurveMinTemp && high <= kCurveMaxTemp))
    return Worded("the range's end %g °C is outside %g to %g °C", high, kCurveMinTemp,
                  kCurveMaxTemp);
  if (!(low < high)) return Worded("the range's start %g °C is not below its end %g °C", low, high);
  return std::nullopt;
}

// dR/dT is linear at and above 0 °C and a cubic below: its least is at an
// end of either piece or where the cubic's own slope, 2B + C (12 T^2 - 600 T),
// is nought.
double RiseEndsAt(const CvdCurve& curve, double low, double high) {
  // The ends and 0 °C are always candidates; the NaN places are filled only when the cubic's slope
  // has turning points, and those outside the range are skipped below.
  double candidates[6] = {low, high, 0.0, NAN, NAN, NAN};
  int count = 3;
  // A zero C would make the quadratic's divisor 0, and the slope is then a straight line whose
  // least is at an end.
  if (curve.c != 0.0) {
    double qa = 12.0 * curve.c;
    double qb = -2.0 * 3.0 * kBreakTemp * curve.c;
    double qc = 2.0 * curve.b;
    double disc = qb * qb - 4.0 * qa * qc;
    // For the IEC constants this is negative, so only the three fixed candidates are tried.
    if (disc >= 0.0) {
      candidates[count++] = (-qb - std::sqrt(disc)) / (2.0 * qa);
      candidates[count++] = (-qb + std::sqrt(disc)) / (2.0 * qa);
    }
  }
  for (int k = 0; k < count; ++k) {
    double t = candidates[k];
    if (!(t >= low && t <= high)) continue;
    // The first failing candidate in array order is returned, which need not be the lowest
    // temperature.
    if (!(curve.SlopeAt(t) > 0.0)) return t;
  }
  return NAN;
}

std::optional<std::string> MonotonicRefusal(const CvdCurve& curve, double low, double high) {
  const double t = RiseEndsAt(curve, low, high);
  if (std::isnan(t)) return std::nullopt;
  return Worded("the resistance does not rise with temperature at %g °C (%g ohm/K)", t,
                curve.SlopeAt(t));
}
