/*
 * Solves a weighted linear least-squares problem by Householder reflections on copies of the
 * input. Each pass clears one column below its diagonal and applies the same reflection to the
 * values, and back substitution then yields the solution. The solution is written only on success.
 */
#include "matching/least_squares.h"

#include <cmath>
#include <vector>

bool WeightedLeastSquares(int count, int terms, const double* rows, const double* values,
                          const double* weights, double* solution) {
  std::vector<double> m(static_cast<size_t>(count) * terms);
  std::vector<double> v(count);
  for (int i = 0; i < count; ++i) {
    // The square root is used because the residuals are squared, which brings back the full
    // weight.
    double s = std::sqrt(weights[i]);
    for (int k = 0; k < terms; ++k)
      m[i * terms + k] = s * rows[i * terms + k];
    v[i] = s * values[i];
  }
  double largest = 0.0;
  for (int k = 0; k < terms; ++k) {
    double norm = 0.0;
    for (int i = k; i < count; ++i)
      norm += m[i * terms + k] * m[i * terms + k];
    norm = std::sqrt(norm);
    largest = std::fmax(largest, norm);
    // Refuses a column that nearly depends on those before it. With fewer rows than terms, the
    // norm runs over no rows and is 0, so that case ends here too.
    if (!(norm > 1e-13 * largest) || norm == 0.0) return false;
    // The sign opposite to the diagonal's avoids cancellation in the subtraction below.
    double alpha = m[k * terms + k] > 0 ? -norm : norm;
    // Householder vector u = column - alpha e_k, kept in place.
    m[k * terms + k] -= alpha;
    double uu = 0.0;
    for (int i = k; i < count; ++i)
      uu += m[i * terms + k] * m[i * terms + k];
    for (int j = k + 1; j < terms; ++j) {
      double dot = 0.0;
      for (int i = k; i < count; ++i)
        dot += m[i * terms + k] * m[i * terms + j];
      double f = 2.0 * dot / uu;
      for (int i = k; i < count; ++i)
        m[i * terms + j] -= f * m[i * terms + k];
    }
    double dot = 0.0;
    for (int i = k; i < count; ++i)
      dot += m[i * terms + k] * v[i];
    double f = 2.0 * dot / uu;
    for (int i = k; i < count; ++i)
      v[i] -= f * m[i * terms + k];
    m[k * terms + k] = alpha;  // R's diagonal
  }
  // Runs from the last term up, since each row needs the solutions after it.
  for (int k = terms - 1; k >= 0; --k) {
    double sum = v[k];
    for (int j = k + 1; j < terms; ++j)
      sum -= m[k * terms + j] * solution[j];
    solution[k] = sum / m[k * terms + k];
  }
  return true;
}
