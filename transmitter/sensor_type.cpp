/*
 * Works out a thermometer's resistance from its temperature and holds the coefficient tables for
 * the opposite direction. A 100 ohm constructor sets all the values through SensorType; the 1000
 * ohm constructor derived from it then replaces some of them with BecomeThousandOhm. ResistanceAt
 * exists once for each family and scales by the object's own r0, so both versions share the same
 * characteristic.
 */
#include "transmitter/sensor_type.h"

#include <bit>

namespace {

constexpr double DoubleFromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

// Characteristics, R(t) = r0 (c0 + c1 t + ...), as their IEEE-754 patterns.
// Platinum: the Callendar-Van Dusen constants A, B, C of IEC 60751.
constexpr double PlatinumCoefficients[] = {
    DoubleFromBits(0x3FF0000000000000),  // 1.0
    DoubleFromBits(0x3F7002264AED641C),  // 3.9083e-3
    DoubleFromBits(0xBEA360AFEE19CE88),  // -5.775e-7
    DoubleFromBits(0xBD9265A3A9D75FFA),  // -4.183e-12, below 0 °C only
};
// The index is the power of t, lowest first. Callers pass the last index, here 3, not the number
// of entries.
constexpr double Nickel5000Coefficients[] = {
    DoubleFromBits(0x3FF0000000000000),  // 1.0
    DoubleFromBits(0x3F72220BC382A130),  // 4.427e-3
    DoubleFromBits(0x3ED5B16488E30A73),  // 5.172e-6
    DoubleFromBits(0x3E37FCC5BEB3AAF8),  // 5.585e-9
};
// Nickel 6180: the constants A, B, D, F of DIN 43760 (powers 1, 2, 4, 6).
constexpr double Nickel6180Coefficients[] = {
    DoubleFromBits(0x3FF0000000000000),  // 1.0
    DoubleFromBits(0x3F76777079E59F2C),  // 5.485e-3
    DoubleFromBits(0x3EDBE46214C80E21),  // 6.65e-6
    DoubleFromBits(0x0000000000000000),  // 0.0
    DoubleFromBits(0x3DBED75F83447E59),  // 2.805e-11
    DoubleFromBits(0x0000000000000000),  // 0.0
    DoubleFromBits(0xBC770EF54646D497),  // -2e-17
};

constexpr double kR0Low = 100.0;
constexpr double kR0High = 1000.0;
constexpr double kPlatinumBreakTemp = 100.0;  // the (t - 100) of the C term

// Linearisation tables. Entry k of a 1000 ohm table is the 100 ohm entry
// divided by 10^k, rounded to single.
#define S(bits) SingleFromBits(bits)
constexpr SensorTable kPt100Table = {{S(0xC372166D), S(0x400E0D4B), S(0x3B45AB3F), S(0xB77522E1),
                                      S(0x336B60D4), S(0xAED91442), S(0x29A395CB), 0, 0, 0}};
// At the same temperature a 1000 ohm sensor has ten times the resistance, so dividing entry k by
// 10^k leaves each term of the polynomial as it was, apart from rounding. a0 is the same in both
// tables; the entries from a1 on tell them apart.
constexpr SensorTable kPt1000Table = {{S(0xC372166D), S(0x3E634878), S(0x37FD0428), S(0xB27B04FF),
                                       S(0x2CC0D265), S(0xA68E43D6), S(0x1FAB880C), 0, 0, 0}};
constexpr SensorTable kNi5000Table100 = {
    {S(0xC39803EB), S(0x40811F8C), S(0xBC4A220E), S(0x37DD7A42), S(0xB2D84C7E), 0, 0, 0, 0, 0}};
constexpr SensorTable kNi5000Table1000 = {
    {S(0xC39803EB), S(0x3ECE98E0), S(0xB9015D7A), S(0x32E2CB04), S(0xAC313125), 0, 0, 0, 0, 0}};
constexpr SensorTable kNi6180Table100 = {{S(0xC3750477), S(0x4057B3BB), S(0xBC5663D2),
                                          S(0x384DF821), S(0xB3F437BE), S(0x2EF1E321), 0, 0, 0, 0}};
constexpr SensorTable kNi6180Table1000 = {{S(0xC3750477), S(0x3EAC8FC9), S(0xB90935A5),
                                           S(0x3352E99B), S(0xAD48102C), S(0x269E85F1), 0, 0, 0,
                                           0}};
#undef S

}  // namespace

// Only the pointers are kept, so the names and the table must outlive the object; string literals
// and the constants above do.
SensorType::SensorType(const char* name, const SensorTable* table, int32_t code, int32_t minTemp,
                       int32_t maxTemp, double r0, const char* shortName)
    : name(name),
      table(table),
      code(code),
      minTemp(minTemp),
      maxTemp(maxTemp),
      r0(r0),
      shortName(shortName) {}

SensorType::~SensorType() = default;

// Must run after the 100 ohm constructor, which would otherwise overwrite these values. A derived
// constructor's body meets that order.
void SensorType::BecomeThousandOhm(const char* thousandName, const SensorTable* thousandTable,
                                   const char* thousandShortName) {
  name = thousandName;
  table = thousandTable;
  r0 = kR0High;
  shortName = thousandShortName;
}

// n is the highest power, so c needs n + 1 entries. For Pt 100 at 100 °C with n = 2: -5.775e-7
// becomes 3.85055e-3, then 1.385055, and times r0 gives 138.5055 ohms.
double SensorType::ScaledPolynomial(int n, const double* c, double t) const {
  double a = c[n];
  for (int k = n - 1; k >= 0; --k)
    a = t * a + c[k];
  return a * r0;
}

// Only the top coefficient gets the extra factor (t - 100); the loop then multiplies it by t n
// times. For Pt 100 at -100 °C with n = 3, a starts at -200 * -4.183e-12 = 8.366e-10 and ends at
// 0.6025584, which gives about 60.256 ohms.
double SensorType::ScaledPolynomialBelowZero(int n, const double* c, double t) const {
  double a = (t - kPlatinumBreakTemp) * c[n];
  for (int k = n - 1; k >= 0; --k)
    a = t * a + c[k];
  return a * r0;
}

// The code 6 and the range -200 to 850 °C hold for Pt3850Sensor1000 too, whose constructor runs
// this one first.
Pt3850Sensor100::Pt3850Sensor100()
    : SensorType("Pt 100 (3850)", &kPt100Table, 6, -200, 850, kR0Low, "pt100") {}

Pt3850Sensor1000::Pt3850Sensor1000() {
  BecomeThousandOhm("Pt 1000 (3850)", &kPt1000Table, "pt1000");
}

// The two branches meet at 0 °C, where both give r0. The temperature is not checked against
// minTemp and maxTemp, and a NaN takes the lower branch and comes back as NaN.
float Pt3850Sensor100::ResistanceAt(float temperature) const {
  const double t = temperature;
  // -0.0 >= 0 holds: negative zero takes the upper branch.
  if (t >= 0) return float(ScaledPolynomial(2, PlatinumCoefficients, t));
  return float(ScaledPolynomialBelowZero(3, PlatinumCoefficients, t));
}

Ni5000Sensor100::Ni5000Sensor100()
    : SensorType("Ni 100 (5000)", &kNi5000Table100, 4, -60, 250, kR0Low, "ni100-5000") {}

Ni5000Sensor1000::Ni5000Sensor1000() {
  BecomeThousandOhm("Ni 1000 (5000)", &kNi5000Table1000, "ni1000-5000");
}

// One cubic serves on both sides of 0 °C, unlike platinum.
float Ni5000Sensor100::ResistanceAt(float temperature) const {
  return float(ScaledPolynomial(3, Nickel5000Coefficients, temperature));
}

Ni6180Sensor100::Ni6180Sensor100()
    : SensorType("Ni 100 (6180)", &kNi6180Table100, 5, -60, 250, kR0Low, "ni100-6180") {}

Ni6180Sensor1000::Ni6180Sensor1000() {
  BecomeThousandOhm("Ni 1000 (6180)", &kNi6180Table1000, "ni1000-6180");
}

// The degree is 6 although the powers 3 and 5 have no term: their zero entries keep each
// coefficient at the index of its power.
float Ni6180Sensor100::ResistanceAt(float temperature) const {
  return float(ScaledPolynomial(6, Nickel6180Coefficients, temperature));
}
