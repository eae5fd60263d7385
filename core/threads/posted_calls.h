#pragma once

// The main-thread side of LPostingTaskContext: one posted call (codes
// kPostedShowMessage to kPostedEndIndeterminate) replayed on a task context.
// Records of the wrong length are dropped.

#include <cstdint>

class LTaskContext;

void ReplayPostedCall(LTaskContext* target, uint32_t code, const void* data, uint64_t lengthOrValue);
