/*
 * Turns the outcome of matching or writing a sensor into one line of text for the user. MatchText
 * and NotANumberText serve the matching dialog, WriteRefusedText the main window after a refused
 * write. The wording comes from the ui formats, and Formatted fills in the numbers and names.
 * Nothing is kept between calls.
 */
#include "config/match_texts.h"

#include <cstdarg>
#include <cstdio>

#include "texts/ui_texts.h"

namespace {

// Longer text is cut by vsnprintf to 255 bytes and a terminator.
constexpr size_t kTextSize = 256;

// The attribute stands on a declaration of its own because GCC does not take it after the
// declarator of a definition. It has the compiler check the arguments against the format.
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Formatted(const char* format, ...) {
  char text[kTextSize];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

std::string ConstantOutside(const char* name, double value, const ConstantBand& band) {
  return Formatted(ui::kMatchConstantOutside, name, value, band.low, band.high);
}

}  // namespace

std::string MatchText(const MatchedSensor& matched) {
  if (matched.made) return Formatted(ui::kMatchFit, matched.fit.maxError, matched.fit.degree);
  const double value = matched.refusedValue;
  switch (matched.refusalKind) {
    case MatchRefusal::kR0: return Formatted(ui::kMatchR0Outside, value, kR0Band.low, kR0Band.high);
    case MatchRefusal::kA: return ConstantOutside("A", value, kABand);
    case MatchRefusal::kB: return ConstantOutside("B", value, kBBand);
    case MatchRefusal::kC: return ConstantOutside("C", value, kCBand);
    case MatchRefusal::kRangeOutside:
      // This refusal needs matched.family set. The casts give the variadic call the int its format
      // reads.
      return Formatted(ui::kMatchRangeOutside, matched.low, matched.high, matched.family->Name(),
                       int(matched.family->MinTemp()), int(matched.family->MaxTemp()));
    case MatchRefusal::kRangeOrder:
      return Formatted(ui::kMatchRangeOrder, matched.low, matched.high);
    case MatchRefusal::kNotRising: return Formatted(ui::kMatchNotRising, value);
    case MatchRefusal::kTableError: return Formatted(ui::kMatchTableError, value, kTableErrorLimit);
    case MatchRefusal::kNone: break;
  }
  return matched.refusal;  // a refusal of no kind: the matcher's own words
}

std::string NotANumberText(int valueIndex) {
  // The index is not checked: it must be a place in kMatchValueNames, whose order is that of the
  // dialog's edits.
  return Formatted(ui::kMatchNotANumber, ui::kMatchValueNames[valueIndex]);
}

std::string WriteRefusedText(RefusedStep step) {
  // Every other step, kNone too, reads as the unlock, so callers test for kNone first.
  const char* what = step == RefusedStep::kRange   ? ui::kMatchStepRange
                     : step == RefusedStep::kTable ? ui::kMatchStepTable
                     : step == RefusedStep::kCode  ? ui::kMatchStepCode
                                                   : ui::kMatchStepUnlock;
  return Formatted(ui::kMatchWriteFailed, what);
}
