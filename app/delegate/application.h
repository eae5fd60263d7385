#pragma once

// The interactive editor's run: opens the display (a clear message and exit
// status 2 when there is none), lets the application delegate launch, runs
// the one run loop until the main window closes or SIGINT/SIGTERM arrives,
// and terminates in order. Returns the process exit status.

constexpr int kExitNoDisplay = 2;

int RunApplication();
