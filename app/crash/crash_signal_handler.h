#pragma once

// Crashes on Linux: bad access, bus error, bad instruction and arithmetic
// faults reach a handler on an alternate stack that writes our own crash
// report into the crash report folder, starts the crash-handler process with
// an argument vector prepared in advance, and raises the signal again so the
// process ends the way it would have. Everything the handler needs is made at
// installation; the handler itself only calls async-signal-safe functions.

#include <string>

// $XDG_STATE_HOME/klangor/CrashReports (else ~/.local/state/...), whole,
// created 0700; empty without a home folder.
std::string GetCrashReportFolder();

// handlerArgv null: this executable with "-crashhandler". Every argument is
// kept whole. False when the signal handlers could not be installed.
bool InstallCrashReporter(const char* const* handlerArgv);
// Default handling again.
void ReleaseCrashReporter();
