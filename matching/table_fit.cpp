#include "matching/table_fit.h"

#include <cmath>
#include <numbers>

#include "matching/least_squares.h"
#include "matching/number_words.h"
#include "matching/single_horner.h"

namespace {

constexpr int kNodes = 240;        // Chebyshev nodes of each fit
constexpr int kLawsonRounds = 60;  // reweightings towards minimax
constexpr int kTerms = kMaxTableDegree + 1;

// T_0 .. T_degree at x.
void ChebyshevRow(int degree, double x, double* row) {
  row[0] = 1.0;
  if (degree >= 1) row[1] = x;
  for (int k = 2; k <= degree; ++k)
    row[k] = 2.0 * x * row[k - 1] - row[k - 2];
}

// A Chebyshev series in x as plain powers of x.
void ChebyshevToPowers(int degree, const double* series, double* powers) {
  double prev[kTerms] = {1.0};      // T_(k-1)
  double cur[kTerms] = {0.0, 1.0};  // T_k
  for (int j = 0; j < kTerms; ++j)
    powers[j] = 0.0;
  powers[0] = series[0];
  if (degree >= 1) powers[1] += series[1];
  for (int k = 2; k <= degree; ++k) {
    double next[kTerms] = {};
    for (int j = 0; j < kTerms; ++j) {
      if (j > 0) next[j] += 2.0 * cur[j - 1];
      next[j] -= prev[j];
    }
    for (int j = 0; j < kTerms; ++j) {
      prev[j] = cur[j];
      cur[j] = next[j];
      powers[j] += series[k] * cur[j];
    }
  }
}

// x^n by multiplication: the same bits from every C library.
double Power(double x, int n) {
  double result = 1.0;
  for (int k = 0; k < n; ++k)
    result *= x;
  return result;
}

// cos(pi (i + 0.5) / n) by its Taylor series on [0, pi/2] and symmetry,
// in additions and multiplications only, so that the nodes, and with them
// the table, do not depend on the C library's cosine.
double NodeCosine(int i, int n) {
  const bool upper = 2 * i + 1 > n;  // the angle is beyond pi/2
  const int k = upper ? n - 1 - i : i;
  const double t = std::numbers::pi * (k + 0.5) / n;
  const double t2 = t * t;
  double term = 1.0, sum = 1.0;
  for (int m = 1; m <= 14; ++m) {
    term = -term * t2 / ((2 * m - 1) * (2 * m));
    sum += term;
  }
  return upper ? -sum : sum;
}

// sum p_k x^k with x = (R - mid) / half, as powers of R.
void ScaledToResistance(int degree, const double* powers, double mid, double half, double* out) {
  for (int j = 0; j < kTerms; ++j)
    out[j] = 0.0;
  for (int k = 0; k <= degree; ++k) {
    double scale = powers[k] / Power(half, k);
    double binomial = 1.0;  // C(k, j)
    for (int j = 0; j <= k; ++j) {
      out[j] += scale * binomial * Power(-mid, k - j);
      binomial = binomial * (k - j) / (j + 1);
    }
  }
}

// Least squares on Chebyshev nodes, reweighted by Lawson's rule (each
// weight times its point's error) so the largest errors shrink towards
// the equal ripple of the minimax polynomial.
void NearMinimax(int degree, const double* x, const double* t, double* series) {
  double weights[kNodes];
  for (double& w : weights)
    w = 1.0 / kNodes;
  double rows[kNodes * kTerms];
  for (int i = 0; i < kNodes; ++i)
    ChebyshevRow(degree, x[i], rows + i * (degree + 1));
  for (int round = 0; round < kLawsonRounds; ++round) {
    WeightedLeastSquares(kNodes, degree + 1, rows, t, weights, series);
    double total = 0.0;
    for (int i = 0; i < kNodes; ++i) {
      double row[kTerms];
      ChebyshevRow(degree, x[i], row);
      double fitted = 0.0;
      for (int k = 0; k <= degree; ++k)
        fitted += series[k] * row[k];
      weights[i] *= std::fabs(fitted - t[i]) + 1e-300;
      total += weights[i];
    }
    if (!(total > 0.0)) break;
    for (double& w : weights)
      w /= total;
  }
}

}  // namespace

TableFit FitTable(const CvdCurve& curve, double tMin, double tMax, double limit) {
  TableFit fit{};
  std::optional<std::string> refusal = CurveLimitsRefusal(curve);
  if (!refusal) refusal = RangeRefusal(tMin, tMax);
  if (!refusal) refusal = MonotonicRefusal(curve, tMin, tMax);
  if (refusal) {
    fit.refusal = *refusal;
    return fit;
  }
  double rLow = curve.ResistanceAt(tMin);
  double rHigh = curve.ResistanceAt(tMax);
  double mid = 0.5 * (rHigh + rLow);
  double half = 0.5 * (rHigh - rLow);
  double x[kNodes];
  double t[kNodes];
  for (int i = 0; i < kNodes; ++i) {
    x[i] = -NodeCosine(i, kNodes);
    t[i] = curve.TemperatureAt(mid + half * x[i], tMin, tMax);
  }
  auto exact = [&](double r) { return curve.TemperatureAt(r, tMin, tMax); };
  fit.maxError = INFINITY;
  for (int degree = 1; degree <= kMaxTableDegree; ++degree) {
    double series[kTerms] = {};
    double powers[kTerms];
    double inR[kTerms];
    NearMinimax(degree, x, t, series);
    ChebyshevToPowers(degree, series, powers);
    ScaledToResistance(degree, powers, mid, half, inR);
    SensorTable table{};
    for (int k = 0; k <= degree; ++k)
      table.a[k] = static_cast<float>(inR[k]);
    TableError error = MeasureTable(table, rLow, rHigh, exact);
    fit.errorOfDegree[degree] = error.maxError;
    if (error.maxError < fit.maxError) {
      fit.maxError = error.maxError;
      fit.worstTemp = error.temperature;
      fit.degree = degree;
      fit.table = table;
    }
  }
  if (!(fit.maxError <= limit)) {
    fit.refusal =
        Worded("the best table, of degree %d, is off by %.4f °C at %.2f °C, more than %g °C",
               fit.degree, fit.maxError, fit.worstTemp, limit);
    return fit;
  }
  fit.made = true;
  return fit;
}
