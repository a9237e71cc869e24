/*
 * Sorts failed requests into the kinds the health counts, and keeps a unit's run of misses. Failed
 * lengthens the run and may take the unit offline; Answered ends the run and brings it back.
 * Logged counts lines of the log apart from these, so failures and missed lines need not be equal.
 */
#include "log/bus_unit.h"

#include <algorithm>

FailureKind FailureKindOf(const RequestFailure& failure) {
  // A gateway's word that its unit did not answer is no refusal.
  if (Unanswered(failure)) return FailureKind::kNoAnswer;
  switch (failure.kind) {
    case RequestFailure::kCrcError: return FailureKind::kCrcError;
    case RequestFailure::kException: return FailureKind::kException;
    case RequestFailure::kStray: return FailureKind::kStray;
    case RequestFailure::kShortReply:
    case RequestFailure::kEchoDiffers:
    case RequestFailure::kLineError:
    case RequestFailure::kUnexpectedEcho: return FailureKind::kBrokenReply;
    case RequestFailure::kNoEcho:
    case RequestFailure::kNone:
    case RequestFailure::kRefused:
    case RequestFailure::kPortClosed:
    case RequestFailure::kPortGone:
    case RequestFailure::kNotSetUp:
    case RequestFailure::kNotSent:
    case RequestFailure::kLineBusy:
    case RequestFailure::kNoAnswer: break;
  }
  return FailureKind::kNoAnswer;
}

namespace {

// By FailureKind.
constexpr struct {
  const char *text, *key;
} kFailureKinds[kFailureKindCount] = {
    {"no answer", "no_answer"}, {"CRC error", "crc_error"}, {"broken reply", "broken_reply"},
    {"exception", "exception"}, {"stray", "stray"},
};

}  // namespace

const char* FailureKindText(FailureKind kind) { return kFailureKinds[size_t(kind)].text; }

const char* FailureKindKey(FailureKind kind) { return kFailureKinds[size_t(kind)].key; }

BusUnit::Change BusUnit::Failed(FailureKind kind, int64_t nowMs) {
  ++health.failures[size_t(kind)];
  // Only the first miss of a run sets the start, so the outage is measured from there.
  if (missesInRow++ == 0) outageStartMs = nowMs;
  const uint32_t capMs = std::max(kBackoffCapMs, intervalMs);
  Change change = Change::kNone;
  if (offline) {
    backoffMs = std::min(backoffMs * 2, capMs);
  } else if (backsOff && missesInRow >= kMissesBeforeOffline) {
    offline = true;
    // With an interval of 10 s the second miss gives 20 s, and further ones 40, 60 and 60 s. With
    // 120 s the cap is 120 s, so the wait is 120 s from the start.
    backoffMs = std::min(kFirstBackoffIntervals * std::max(intervalMs, 1u), capMs);
    change = Change::kOffline;
  }
  if (offline) nextAskMs = nowMs + backoffMs;
  return change;
}

BusUnit::Change BusUnit::Answered(int64_t nowMs) {
  // Must come before missesInRow is cleared, which is what tells that an outage was going on.
  if (missesInRow > 0)
    health.longestOutageMs = std::max(health.longestOutageMs, nowMs - outageStartMs);
  missesInRow = 0;
  const bool wasOffline = offline;
  offline = false;
  backoffMs = 0;
  return wasOffline ? Change::kBack : Change::kNone;
}

void BusUnit::Logged(bool missed) {
  ++health.readings;
  if (missed) ++health.missed;
}

UnitHealth BusUnit::HealthAt(int64_t nowMs) const {
  // Works on a copy, so the running outage is not stored and later calls measure it afresh.
  UnitHealth now = health;
  if (missesInRow > 0) now.longestOutageMs = std::max(now.longestOutageMs, nowMs - outageStartMs);
  return now;
}
