/*
 * Turns instants into ISO 8601 stamps and back, by its own calendar arithmetic. DaysFromCivil and
 * CivilFromDays are inverses that carry dates to day counts; parsing and the offset go through the
 * first, TimeStampAt through the second. The parser moves one position through the text, each
 * helper taking its piece and stepping on, so the order of the calls is the grammar. Only
 * LocalTimeStamp asks the system for its zone; the other functions work from their arguments.
 */
#include "readings/time_stamp.h"
#include "runtime/time_units.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kBaseYear = 1900;
constexpr int kMinutesPerHour = 60;
constexpr int kMinutesPerDay = 24 * kMinutesPerHour;

// Counts whole days too, so that two times on either side of midnight compare rightly: 01:00
// against 23:00 of the day before gives 120. Seconds are left out.
long MinutesOf(const std::tm& time) {
  return long(DaysFromCivil(long(time.tm_year) + kBaseYear, time.tm_mon + 1, time.tm_mday)) *
             kMinutesPerDay +
         time.tm_hour * kMinutesPerHour + time.tm_min;
}

// Reads `count` digits at `at` of `text` into `value`, moving `at` on.
bool Digits(std::string_view text, size_t& at, size_t count, int& value) {
  // On failure `at` stays where it was, but `value` may hold part of the number, so callers must
  // not use it then.
  if (text.size() < at + count) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  return true;
}

bool Separator(std::string_view text, size_t& at, char separator) {
  if (at >= text.size() || text[at] != separator) return false;
  ++at;
  return true;
}

int DaysInMonth(int64_t year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Needs a month from 1 to 12, as it indexes the table; ParseTimeStamp checks the month before it
  // calls.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

constexpr int kHoursPerDay = 24;
constexpr int kSecondsPerMinute = 60;

// The milliseconds of ".004" or ".0045", at `at`; none given is 0.
bool Fraction(std::string_view text, size_t& at, int& milliseconds) {
  milliseconds = 0;
  if (at >= text.size() || text[at] != '.') return true;
  ++at;
  const size_t first = at;
  // Each digit is worth a tenth of the one before. ".5" gives 500; in ".0045" the 4 counts 1 ms
  // each and the 5 meets a scale of 0, so further decimals are read but cut off, not rounded.
  int scale = int(kMsPerSecond);
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    scale /= 10;
    milliseconds += (text[at] - '0') * scale;
    ++at;
  }
  // A point with no digit after it is refused.
  return at > first;
}

}  // namespace

int64_t DaysFromCivil(int64_t year, int month, int day) {
  // The year is taken to begin in March, so that a leap day falls at its end and shifts no later
  // month.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // Days before the month, counted from March: for 1 May, (153 * 2 + 2) / 5 is 61, March's 31 and
  // April's 30.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 400 years hold 146097 days. 1970-01-01 comes to 4 * 146097 + 135080 = 719468, so taking that
  // away makes it day 0.
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this leaves
  // 145999 and so year 399; without the last term it would be 400.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = yearOfEra + era * 400 + (month <= 2);
}

bool ParseTimeStamp(std::string_view text, ParsedTimeStamp& stamp, bool offsetOptional) {
  size_t at = 0;
  int year, month, day, hour, minute, second, ms;
  if (!Digits(text, at, 4, year) || !Separator(text, at, '-') || !Digits(text, at, 2, month) ||
      !Separator(text, at, '-') || !Digits(text, at, 2, day) || !Separator(text, at, 'T') ||
      !Digits(text, at, 2, hour) || !Separator(text, at, ':') || !Digits(text, at, 2, minute) ||
      !Separator(text, at, ':') || !Digits(text, at, 2, second) || !Fraction(text, at, ms)) {
    return false;
  }
  // The order matters: the month is known to be good before DaysInMonth uses it. A leap second,
  // :60, is refused.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour >= kHoursPerDay || minute >= kMinutesPerHour || second >= kSecondsPerMinute) {
    return false;
  }
  int offset = 0;
  bool hasOffset = true;
  if (at == text.size()) {
    hasOffset = false;
  } else if (text[at] == 'Z') {
    ++at;
  } else if (text[at] == '+' || text[at] == '-') {
    const bool west = text[at++] == '-';
    int offsetHours, offsetMinutes;
    if (!Digits(text, at, 2, offsetHours) || !Separator(text, at, ':') ||
        !Digits(text, at, 2, offsetMinutes) || offsetHours >= kHoursPerDay ||
        offsetMinutes >= kMinutesPerHour) {
      return false;
    }
    offset = (west ? -1 : 1) * (offsetHours * kMinutesPerHour + offsetMinutes);
  } else {
    return false;
  }
  // Text left over after the offset or the Z fails the whole stamp. `stamp` is written only below,
  // so on false it keeps what it held.
  if (at != text.size() || (!hasOffset && !offsetOptional)) return false;
  const int64_t localMinutes =
      DaysFromCivil(year, month, day) * kMinutesPerDay + hour * kMinutesPerHour + minute;
  // The offset is how far local time is ahead, so it is taken away: 14:03 at +02:00 is 843 - 120 =
  // 723 minutes, 12:03 UTC.
  stamp.utcMs = ((localMinutes - offset) * kSecondsPerMinute + second) * kMsPerSecond + ms;
  stamp.offsetMinutes = offset;
  stamp.hasOffset = hasOffset;
  return true;
}

std::string FormatTimeStamp(const std::tm& local, int offsetMinutes, int milliseconds) {
  // The sign is printed once, on its own, so the hours and minutes need the bare size: -330
  // becomes "-05:30".
  const int offset = std::abs(offsetMinutes);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d",
                local.tm_year + kBaseYear, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec, milliseconds, offsetMinutes < 0 ? '-' : '+',
                offset / kMinutesPerHour, offset % kMinutesPerHour);
  return text;
}

int OffsetMinutes(const std::tm& local, const std::tm& utc) {
  return int(MinutesOf(local) - MinutesOf(utc));
}

std::string LocalTimeStamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(when);
  const int ms = int(duration_cast<milliseconds>(when.time_since_epoch()).count() % kMsPerSecond);
  // One thread: the static results are copied before the next call.
  const std::tm local = *std::localtime(&seconds);
  const std::tm utc = *std::gmtime(&seconds);
  return FormatTimeStamp(local, OffsetMinutes(local, utc), ms < 0 ? ms + kMsPerSecond : ms);
}

std::string TimeStampAt(int64_t utcMs, int offsetMinutes) {
  const int64_t local = utcMs + offsetMinutes * kMsPerMinute;
  // Rounds down before 1970: a local time of -1 ms is day -1, with 86399999 ms of that day gone,
  // which prints as 23:59:59.999.
  const int64_t days = local / kMsPerDay - (local % kMsPerDay < 0);
  const int64_t ofDay = local - days * kMsPerDay;
  int64_t year;
  int month, day;
  CivilFromDays(days, year, month, day);
  // Only the fields that FormatTimeStamp reads are set; the weekday and the day of the year stay
  // 0.
  std::tm broken = {};
  broken.tm_year = int(year - kBaseYear);
  broken.tm_mon = month - 1;
  broken.tm_mday = day;
  broken.tm_hour = int(ofDay / kMsPerHour);
  broken.tm_min = int(ofDay / kMsPerMinute % kMinutesPerHour);
  broken.tm_sec = int(ofDay / kMsPerSecond % kSecondsPerMinute);
  return FormatTimeStamp(broken, offsetMinutes, int(ofDay % kMsPerSecond));
}
