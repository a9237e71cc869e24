/*
 * Turns a calibrated curve and a temperature range into the setting a transmitter holds, or into a
 * refusal with its text, kind and offending value. MatchSensor checks the curve's constants first,
 * then picks the catalogue family, then checks the range and the rise, and only then fits the
 * table. Later steps rely on the earlier ones, so the order matters. The text functions at the end
 * write a curve's constants for people to read.
 */
#include "matching/matched_sensor.h"

#include <cmath>
#include <cstdio>

#include "matching/number_words.h"

namespace {

// The catalogue's characteristics are compared with the curve's by their
// shape, R(T) / R(0), where every family is defined.
constexpr double kShapeFrom = 0.0;
constexpr double kShapeTo = 100.0;
// 21 samples include both ends, so they lie 5 °C apart.
constexpr int kShapeSamples = 21;

// Largest gap between the two R(T) / R(0) ratios. Dividing by R0 first lets a 1000 ohm curve match
// a 100 ohm type of the same shape.
double ShapeDistance(const SensorType& type, const CvdCurve& curve) {
  double worst = 0.0;
  const double typeR0 = type.ResistanceAt(0.0f);
  for (int k = 0; k < kShapeSamples; ++k) {
    const double t = kShapeFrom + (kShapeTo - kShapeFrom) * k / (kShapeSamples - 1);
    const double off =
        std::fabs(type.ResistanceAt(float(t)) / typeR0 - curve.ResistanceAt(t) / curve.r0);
    worst = std::fmax(worst, off);
  }
  return worst;
}

// How far apart two resistances are, by ratio: 2 for 100 and 200 ohms
// either way round.
double RatioAbove1(double a, double b) { return a > b ? a / b : b / a; }

// Which constant is outside its band, in the order CurveLimitsRefusal
// tells them.
MatchRefusal CurveLimitRefused(const CvdCurve& curve, double& value) {
  // The first constant outside its band wins: with R0 5 and A 0.0025 both out, the answer is kR0
  // and 5. When nothing is out, `value` is left as the caller set it.
  const struct {
    MatchRefusal kind;
    double value;
    ConstantBand band;
  } constants[] = {{MatchRefusal::kR0, curve.r0, kR0Band},
                   {MatchRefusal::kA, curve.a, kABand},
                   {MatchRefusal::kB, curve.b, kBBand},
                   {MatchRefusal::kC, curve.c, kCBand}};
  for (const auto& constant : constants) {
    if (constant.band.Holds(constant.value)) continue;
    value = constant.value;
    return constant.kind;
  }
  return MatchRefusal::kNone;
}

// Takes the result by value, so what was filled in before the refusal (curve, range, perhaps
// family and fit) is kept, and `made` stays false.
MatchedSensor Refused(MatchedSensor matched, std::string refusal, MatchRefusal kind, double value) {
  matched.refusal = std::move(refusal);
  matched.refusalKind = kind;
  matched.refusedValue = value;
  return matched;
}

}  // namespace

// Works in two passes: the first finds the family by shape alone, the second picks among types
// with that family's code by R0.
const SensorType& NearestFamily(const CvdCurve& curve, const SensorCatalogue& catalogue) {
  const SensorType* nearest = &catalogue.At(0);
  double best = INFINITY;
  catalogue.ForEach([&](const SensorType& type) {
    const double distance = ShapeDistance(type, curve);
    if (distance < best) {
      best = distance;
      nearest = &type;
    }
  });
  // The family's types share their shape: the class is the nearer R0, by ratio.
  const int32_t code = nearest->Code();
  catalogue.ForEach([&](const SensorType& type) {
    if (type.Code() != code) return;
    // By ratio, an R0 of 400 goes to 1000 ohms (2.5) rather than 100 (4), though 100 is nearer in
    // ohms. A tie keeps the earlier choice.
    if (RatioAbove1(curve.r0, type.R0()) < RatioAbove1(curve.r0, nearest->R0())) nearest = &type;
  });
  return *nearest;
}

MatchedSensor MatchSensor(const CvdCurve& curve, double low, double high,
                          const SensorCatalogue& catalogue) {
  // Zeroed, so `family` is still null in a result refused for its constants; test it before use.
  MatchedSensor matched{};
  matched.curve = curve;
  matched.low = low;
  matched.high = high;
  if (std::optional<std::string> refusal = CurveLimitsRefusal(curve)) {
    double value = NAN;
    const MatchRefusal kind = CurveLimitRefused(curve, value);
    return Refused(matched, *refusal, kind, value);
  }
  matched.family = &NearestFamily(curve, catalogue);
  const SensorType& family = *matched.family;
  // Written as a negation so that a NaN end is refused too. When both ends are outside, the low
  // one is reported.
  if (!(low >= family.MinTemp() && high <= family.MaxTemp())) {
    return Refused(matched,
                   Worded("the range %g..%g °C is not within %s's %d..%d °C", low, high,
                          family.Name(), family.MinTemp(), family.MaxTemp()),
                   MatchRefusal::kRangeOutside, low >= family.MinTemp() ? high : low);
  }
  // The fit refuses these too, in these words; told apart here by their kind.
  if (std::optional<std::string> refusal = RangeRefusal(low, high))
    return Refused(matched, *refusal, MatchRefusal::kRangeOrder, low);
  if (std::optional<std::string> refusal = MonotonicRefusal(curve, low, high))
    return Refused(matched, *refusal, MatchRefusal::kNotRising, RiseEndsAt(curve, low, high));
  matched.fit = FitTable(curve, low, high);
  if (!matched.fit.made)
    return Refused(matched, matched.fit.refusal, MatchRefusal::kTableError, matched.fit.maxError);
  // Reached only with a fitted table, so a refused result keeps a zeroed setting.
  matched.setting = {{float(curve.ResistanceAt(low)), float(curve.ResistanceAt(high))},
                     matched.fit.table,
                     uint16_t(family.Code())};
  matched.made = true;
  return matched;
}

// The family's own limits become the range, so the family check in the other overload passes.
MatchedSensor MatchSensor(const CvdCurve& curve, const SensorCatalogue& catalogue) {
  const SensorType& family = NearestFamily(curve, catalogue);
  return MatchSensor(curve, family.MinTemp(), family.MaxTemp(), catalogue);
}

std::string ScientificText(double value, int digits) {
  if (value == 0.0) return "0";
  char text[64];
  snprintf(text, sizeof text, "%.*e", digits, value);
  // "3.9081e-03" as certificates write it: "3.9081e-3".
  std::string out = text;
  const size_t e = out.find('e');
  // Infinity and NaN print without an 'e' and are returned as they are.
  if (e == std::string::npos) return out;
  size_t digit = e + 1;
  if (digit < out.size() && (out[digit] == '-' || out[digit] == '+')) ++digit;
  // Stops at the last digit, so an exponent of zero survives: "1.0000e+00" becomes "1.0000e+0",
  // then "1.0000e0" once the plus is dropped.
  while (digit + 1 < out.size() && out[digit] == '0')
    out.erase(digit, 1);
  if (out[e + 1] == '+') out.erase(e + 1, 1);
  return out;
}

std::string CurveText(const CvdCurve& curve, bool withC) {
  std::string text = Worded("R0 %.3f Ohm, A %s, B %s", curve.r0, ScientificText(curve.a, 4).c_str(),
                            ScientificText(curve.b, 3).c_str());
  if (withC || curve.c != 0.0) text += ", C " + ScientificText(curve.c, 3);
  return text;
}
