#include "matching/single_horner.h"

// volatile: every step stored as a single, never fused into a multiply-add
// nor kept wider in a register.
float SingleHorner(const SensorTable& table, float resistance) {
  volatile float sum = table.a[kSensorTableSize - 1];
  for (int k = kSensorTableSize - 2; k >= 0; --k) {
    volatile float product = sum * resistance;
    sum = product + table.a[k];
  }
  return sum;
}
