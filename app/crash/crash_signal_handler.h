#pragma once

// Crashes on Linux: bad access, bus error, bad instruction and arithmetic
// faults reach a handler on an alternate stack that writes our own crash
// report into the crash report folder, starts the crash-handler process with
// an argument vector prepared in advance, and raises the signal again so the
// process ends the way it would have. Everything the handler needs is made at
// installation; the handler itself only calls async-signal-safe functions.

// $XDG_STATE_HOME/klangor/CrashReports (else ~/.local/state/...), created 0700;
// empty without a home folder, or (with a message) when the path is longer
// than 259 bytes.
void GetCrashReportFolder(char out[260]);

// handlerArgv null: this executable with "-crashhandler". Every argument is
// kept whole. False when the signal handlers could not be installed.
bool InstallCrashReporter(const char* const* handlerArgv);
// Default handling again.
void ReleaseCrashReporter();
