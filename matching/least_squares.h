// Weighted linear least squares by Householder QR, for the small, well-scaled
// systems of the curve and table fits.
#pragma once

// Minimises sum_i w_i (rows_i . solution - values_i)^2 over `count` rows of
// `terms` columns (row-major). Returns false when the columns are dependent.
bool WeightedLeastSquares(int count, int terms, const double* rows, const double* values,
                          const double* weights, double* solution);
