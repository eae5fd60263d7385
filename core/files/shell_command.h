#pragma once

// Runs a command on a detached thread and waits for it through a task
// context. The thread and its starter share one record; the done signal and
// the acknowledgement guarantee the starter has read the result before the
// thread frees the record, whether or not the starter waited.

#include <cstdint>

class LTaskContext;

// A command line the user typed as such (batch processing): run by /bin/sh,
// so a program that is not found exits with 127. Never paste file names into
// it; use RunProgramAndWait for those.
// Returns 0 ran (exitStatus set), 1 cancelled, 2 failed to start or timed out.
// With ms 0 it does not wait and returns 0. exitStatus is -1 until known.
int RunCommandAndWait(LTaskContext* task, const char* command, uint32_t ms, int32_t* exitStatus);
// The same for an argument vector (argv[0] searched on PATH), no shell. On a
// cancel or time-out the program goes on (the user's own programs). With
// quietOutput its standard output and error go to /dev/null (a desktop
// tool's complaint about our own housekeeping is not the user's).
int RunProgramAndWait(LTaskContext* task, const char* const argv[], uint32_t ms, int32_t* exitStatus,
                      bool quietOutput = false);
// The same for a program whose work is ours alone (a decoder writing into
// the caches): a cancel or time-out ends it and what it started, SIGTERM
// first, SIGKILL after a short grace, and returns once it is reaped. With
// quietOutput its standard output and error go to /dev/null: a decoder's
// banner or complaint is not the user's (an open that falls back to another
// reader reports itself).
int RunProgramOrStop(LTaskContext* task, const char* const argv[], uint32_t ms, int32_t* exitStatus,
                     bool quietOutput = false);
