#pragma once
// poll for up to ms (kWaitForever: no limit) that resumes after a signal with
// the time still left, so that a wait ends only by an event or its time.

#include <poll.h>

#include <cstdint>

int PollResumingAfterSignals(pollfd* entries, nfds_t count, uint32_t ms);
