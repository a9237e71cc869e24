// CvdCurve: a platinum resistance thermometer's own characteristic in the
// Callendar-Van Dusen form, R(T) = R0 (1 + A T + B T^2) at and above 0 °C and
// R0 (1 + A T + B T^2 + C (T - 100) T^3) below it (T in °C, R in ohms).
#pragma once

#include <optional>
#include <string>

// The platinum family's span; a curve is never asked about more.
constexpr double kCurveMinTemp = -200.0;
constexpr double kCurveMaxTemp = 850.0;

struct CvdCurve {
  double r0;
  double a;
  double b;
  double c;

  // The resistance in ohms at `temperature` °C, in double.
  double ResistanceAt(double temperature) const;
  // dR/dT in ohms per kelvin at `temperature` °C.
  double SlopeAt(double temperature) const;
  // The temperature whose resistance is `resistance`, searched within
  // [low, high] where the curve must rise; NaN when `resistance` is not
  // between the ends' resistances.
  double TemperatureAt(double resistance, double low = kCurveMinTemp,
                       double high = kCurveMaxTemp) const;
};

// The band each constant of a platinum sensor's curve stays within: R0 of
// the 10 ohm to 10 kohm sensors that are made; A around 3.85e-3 to 3.93e-3
// of the known grades with room for a poor one; B and C an order of
// magnitude beyond IEC 60751's so that only a curve of another metal is
// refused.
struct ConstantBand {
  double low, high;
  // False for a NaN too.
  bool Holds(double value) const { return value >= low && value <= high; }
};
constexpr ConstantBand kR0Band{10.0, 10000.0};  // ohms
constexpr ConstantBand kABand{3.0e-3, 4.5e-3};
constexpr ConstantBand kBBand{-1e-5, 1e-5};
constexpr ConstantBand kCBand{-1e-10, 1e-10};

// IEC 60751's curve for a sensor of `r0` ohms at 0 °C.
CvdCurve IecCurve(double r0);
// The curve from the older constants: alpha (per kelvin), delta and beta.
CvdCurve CurveFromAlphaDeltaBeta(double r0, double alpha, double delta, double beta);

// Why `curve` is no platinum sensor's (R0, A, B or C outside its band); none
// when it is within them all.
std::optional<std::string> CurveLimitsRefusal(const CvdCurve& curve);
// Why [low, high] cannot be a table's range: outside the family's span, or
// not low < high.
std::optional<std::string> RangeRefusal(double low, double high);
// A temperature in [low, high] at which `curve`'s resistance does not rise
// with temperature; NaN when it rises all through.
double RiseEndsAt(const CvdCurve& curve, double low, double high);
// Why `curve` cannot be inverted over [low, high]: where its resistance stops
// rising with temperature.
std::optional<std::string> MonotonicRefusal(const CvdCurve& curve, double low, double high);
