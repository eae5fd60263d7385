#pragma once

// Starting a fresh copy of the program from the location it recorded of
// itself at start-up. The application layer hands the location down; the
// toolkit does not reach into it.

#include <string>

// The program's own path as the start-up code recorded it.
void SetApplicationPathForLaunch(const std::string& path);
const std::string& ApplicationPathForLaunch();

// Starts the recorded path as a new process with no arguments and does not
// wait. A bundle folder (".app") is not a program here: nothing starts.
// True when a process started; a failed start is not reported otherwise.
bool LaunchApplicationPath();
