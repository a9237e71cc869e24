// Fuzz target: arbitrary bytes as the calibration points of
// `zv3 set --sensor cvd --sensor-points FILE`, read, fitted and made into a
// table. Checks what each step promises whatever the file holds: a refusal
// names the file and a line within it; the points taken are finite with a
// resistance above 0; a fitted curve is a platinum sensor's and lies within
// 0.05 °C of every point; and a table made of it is within its limit over a
// range inside the family's, or refused with a reason.
#include <cmath>
#include <string>
#include <vector>

#include "cli/match_options.h"
#include "tests/support/fuzz_check.h"

namespace {

constexpr char kName[] = "points.csv";

const SensorCatalogue& Catalogue() {
  static const SensorCatalogue catalogue;
  return catalogue;
}

size_t LineCount(const std::string& text) {
  size_t lines = 1;
  for (char c : text)
    lines += c == '\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<CalibrationPoint> points;
  std::string error;
  if (!ReadCalibrationPoints(text, kName, points, error)) {
    const std::string prefix = std::string(kName) + ":";
    FUZZ_CHECK(error.rfind(prefix, 0) == 0);
    const size_t line = std::stoul(error.substr(prefix.size()));
    FUZZ_CHECK(line >= 1 && line <= LineCount(text));
    return 0;
  }
  for (const CalibrationPoint& point : points) {
    FUZZ_CHECK(std::isfinite(point.temperature));
    FUZZ_CHECK(std::isfinite(point.resistance) && point.resistance > 0.0);
  }
  const CurveFit fit = FitCurve(points.data(), int(points.size()));
  if (!fit.made) {
    FUZZ_CHECK(!fit.refusal.empty());
    return 0;
  }
  FUZZ_CHECK(fit.refusal.empty());
  FUZZ_CHECK(!CurveLimitsRefusal(fit.curve));
  FUZZ_CHECK(fit.residualTemp <= kPointOffLimit);
  for (const CalibrationPoint& point : points) {
    const double off = std::fabs(point.resistance - fit.curve.ResistanceAt(point.temperature));
    FUZZ_CHECK(off <= fit.residualOhms);
  }
  // Over the family's range, and over the points' own span.
  double low = points.front().temperature, high = low;
  for (const CalibrationPoint& point : points) {
    low = std::fmin(low, point.temperature);
    high = std::fmax(high, point.temperature);
  }
  for (const MatchedSensor& matched :
       {MatchSensor(fit.curve, Catalogue()), MatchSensor(fit.curve, low, high, Catalogue())}) {
    if (!matched.made) {
      FUZZ_CHECK(!matched.refusal.empty());
      continue;
    }
    FUZZ_CHECK(matched.family != nullptr);
    FUZZ_CHECK(matched.low >= matched.family->MinTemp() &&
               matched.high <= matched.family->MaxTemp());
    FUZZ_CHECK(matched.fit.maxError <= kTableErrorLimit);
    FUZZ_CHECK(matched.setting.range.lower < matched.setting.range.upper);
    FUZZ_CHECK(matched.setting.code == uint16_t(matched.family->Code()));
  }
  return 0;
}
