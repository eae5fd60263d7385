#pragma once

// On a crash (bad access, bad instruction, arithmetic fault) the program starts
// its own executable again with "-crashhandler" to report it, without waiting,
// and then lets the signal take its default course.

// handlerExecutable null: the running executable. False when the handlers
// could not be installed.
bool InstallCrashHandler(const char* handlerExecutable = nullptr);
// Restores the default handling (process exit).
void ReleaseCrashHandler();
