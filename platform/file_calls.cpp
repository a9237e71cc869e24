/*
 * Keeps one unguarded pointer to the calls in use, never null.
 */
#include "platform/file_calls.h"

namespace {

FileCalls systemCalls;
FileCalls* inUse = &systemCalls;

}  // namespace

FileCalls& FileCallsInUse() { return *inUse; }

void UseFileCalls(FileCalls* calls) { inUse = calls != nullptr ? calls : &systemCalls; }
