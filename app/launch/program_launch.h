#pragma once

// Launching other programs and the program's own "launch at login" entry.
// Every program is started with an argument vector; a command line given as
// text is split into words (double quotes group), never handed to a shell.
// On Linux the launch-at-login agent is an XDG autostart entry.

#include <cstdint>
#include <string>

class LTaskContext;

// The folder that holds the executable (the program's "bundle"), fixed for
// the process, and the executable itself.
std::string GetApplicationBundle();
std::string GetExecutablePath();

struct ProgramRunRequest
{
    const char* commandLine; // program path (quoted when it holds spaces), then its arguments
    bool wait;
};

// 0 started (or finished, when waiting), 1 cancelled, 2 failed. A program that
// does not exist reports "%s doesn't exist". Waiting is limited to two hours.
int RunProgram(LTaskContext* task, const ProgramRunRequest* request);
// Starts path with the words of arguments; "Launching %s" on status line 0.
// Returns once it has started: 0, or 2 when it could not be started.
int LaunchApplicationAndWait(LTaskContext* task, const char* path, const char* arguments, bool newInstance);

// $XDG_CONFIG_HOME/autostart/com.orvosoftware.klangor.desktop (else below
// ~/.config); empty without a home folder.
// Empty without a home folder.
std::string GetLaunchAgentPath();
// Writes the entry that starts this executable at login; sets
// "Settings"/"MacLaunchAtLogin" = "1" on success.
bool WriteLaunchAtLoginAgent();
// True only for our entry that starts this executable and is enabled.
bool IsLaunchAgentInstalled();
// Deletes the entry; on success "Settings"/"DisableLaunchAtLogin" = "1".
void RemoveLaunchAgentFile();
