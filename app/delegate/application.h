#pragma once

// The interactive editor's run: opens the display (a clear message and exit
// status 2 when there is none), lets the application delegate launch, runs
// the one run loop until the main window closes or SIGINT/SIGTERM arrives,
// and terminates in order. Returns the process exit status: 0 for a run a
// person ended, and for an unattended run (core/settings/unattended_run.h)
// 0 when every output was written, 1 when a file failed, 3 when the
// command line was refused.

constexpr int kExitNoDisplay = 2;

int RunApplication();
