#include "cli/time_stamp.h"
#include "runtime/time_units.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kBaseYear = 1900;
constexpr int kMinutesPerHour = 60;
constexpr int kMinutesPerDay = 24 * kMinutesPerHour;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
long DaysFromCivil(long year, int month, int day) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yearOfEra = year - era * 400;
  const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

long MinutesOf(const std::tm& time) {
  return DaysFromCivil(long(time.tm_year) + kBaseYear, time.tm_mon + 1, time.tm_mday) *
             kMinutesPerDay +
         time.tm_hour * kMinutesPerHour + time.tm_min;
}

}  // namespace

std::string FormatTimeStamp(const std::tm& local, int offsetMinutes, int milliseconds) {
  // The sign is printed on its own, since -30 minutes has 0 hours and "-00:30" would otherwise
  // lose it.
  const int offset = std::abs(offsetMinutes);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d",
                local.tm_year + kBaseYear, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec, milliseconds, offsetMinutes < 0 ? '-' : '+',
                offset / kMinutesPerHour, offset % kMinutesPerHour);
  return text;
}

int OffsetMinutes(const std::tm& local, const std::tm& utc) {
  // Whole dates enter the difference, so midnight may lie between the two: 00:30 on 1 May against
  // 22:30 UTC on 30 April gives 120.
  return int(MinutesOf(local) - MinutesOf(utc));
}

std::string LocalTimeStamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(when);
  const int ms = int(duration_cast<milliseconds>(when.time_since_epoch()).count() % kMsPerSecond);
  // One thread: the static results are copied before the next call.
  const std::tm local = *std::localtime(&seconds);
  // Breaking down the same instant both ways gives the offset in force at that moment, daylight
  // saving included.
  const std::tm utc = *std::gmtime(&seconds);
  return FormatTimeStamp(local, OffsetMinutes(local, utc), ms < 0 ? ms + kMsPerSecond : ms);
}
