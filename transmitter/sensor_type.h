// The sensor types the tool knows: resistance thermometers of three
// families, each in a 100 ohm and a 1000 ohm version.
//
//   SensorType
//     Pt3850Sensor100  -> Pt3850Sensor1000   platinum, IEC 60751
//     Ni5000Sensor100  -> Ni5000Sensor1000   nickel, 5000 ppm/K
//     Ni6180Sensor100  -> Ni6180Sensor1000   nickel, DIN 43760
//
// A 1000 ohm type is its family's 100 ohm type with another name, table and
// nominal resistance; it shares the code, the range and the characteristic.
// Besides its display name each type has a short one for command lines
// ("pt1000", "ni100-6180").
#pragma once

#include <cstdint>

#include "transmitter/sensor_table.h"

class SensorType {
 public:
  virtual ~SensorType();
  SensorType(const SensorType&) = delete;
  SensorType& operator=(const SensorType&) = delete;

  // The sensor's resistance in ohms at `temperature` °C, by its
  // characteristic; worked out in double and rounded to single at the end.
  virtual float ResistanceAt(float temperature) const = 0;

  const char* Name() const { return name; }
  const char* ShortName() const { return shortName; }
  const SensorTable& Table() const { return *table; }
  int32_t Code() const { return code; }
  int32_t MinTemp() const { return minTemp; }
  int32_t MaxTemp() const { return maxTemp; }
  double R0() const { return r0; }

 protected:
  SensorType(const char* name, const SensorTable* table, int32_t code, int32_t minTemp,
             int32_t maxTemp, double r0, const char* shortName);

  // What a 1000 ohm type's constructor does after its family's 100 ohm one:
  // another name, table and nominal resistance; code and range stay.
  void BecomeThousandOhm(const char* thousandName, const SensorTable* thousandTable,
                         const char* thousandShortName);

  // r0 (c0 + c1 t + ... + cn t^n), by Horner's rule in double.
  double ScaledPolynomial(int n, const double* c, double t) const;
  // r0 (c0 + c1 t + ... + c(n-1) t^(n-1) + cn (t - 100) t^n), the same way.
  double ScaledPolynomialBelowZero(int n, const double* c, double t) const;

  const char* name;
  const SensorTable* table;
  int32_t code;
  int32_t minTemp;
  int32_t maxTemp;
  double r0;
  const char* shortName;
};

class Pt3850Sensor100 : public SensorType {
 public:
  Pt3850Sensor100();
  float ResistanceAt(float temperature) const override;
};

class Pt3850Sensor1000 : public Pt3850Sensor100 {
 public:
  Pt3850Sensor1000();
};

class Ni5000Sensor100 : public SensorType {
 public:
  Ni5000Sensor100();
  float ResistanceAt(float temperature) const override;
};

class Ni5000Sensor1000 : public Ni5000Sensor100 {
 public:
  Ni5000Sensor1000();
};

class Ni6180Sensor100 : public SensorType {
 public:
  Ni6180Sensor100();
  float ResistanceAt(float temperature) const override;
};

class Ni6180Sensor1000 : public Ni6180Sensor100 {
 public:
  Ni6180Sensor1000();
};
