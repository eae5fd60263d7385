#pragma once

// Starting other programs. Every child gets an argument vector (posix_spawn);
// no file name is ever pasted into a shell line. Only RunCommandAndWait and
// its thread run a shell, for command lines the user typed as such.

#include <sys/types.h>

#include <cstdint>
#include <string>

// Reaps a child we do not wait for on a thread of its own, so it never
// lingers as a zombie.
void ReapInBackground(pid_t pid);

// Starts path with no arguments and does not wait (the child is reaped in the
// background). True when it started.
bool LaunchProgram(const char* path);

// Starts argv[0] (searched on PATH when it has no '/') with argv. When *readEnd
// is negative on entry it receives the child's standard output, when
// *writeEnd is negative its standard input (both close-on-exec); a stream not
// asked for is the parent's. False when a pipe or the start failed (*pid -1).
bool OpenShellPipe(int* pid, int* readEnd, int* writeEnd, const char* const argv[]);

// Backslash before every backquote and double quote, at most 259 characters;
// an escape that no longer fits is dropped with its character.
void EscapeShellQuotes(const char* text, char out[260]);

// Version text "10.2" or "V 9.31": major and minor number.
void ParseBundleVersion(const char* text, int* major, int* minor);

// Full path of program on PATH (program itself when it holds a '/'); false
// when not found. Empty and relative PATH entries (the working folder) are skipped.
bool FindProgramOnPath(const char* program, std::string* out);

// Runs argv with administrator rights through pkexec (the polkit agent shows
// the request). argv[0] is an absolute path or found on PATH; a path relative
// to the working folder is refused (2). 0 ran (exit status set), 1 the user dismissed the request,
// 2 failure. The program's output is copied to our standard output.
int RunAsAdministrator(const char* const argv[], int* exitStatus);
// Tests point this at a stand-in; null restores "pkexec".
void SetAdministratorLauncher(const char* path);

// Opens a document or page in its default application (xdg-open), or hands
// the text unchanged to the opener a test put in its place.
bool OpenURL(const char* text);
// Tests replace the browser with a recorder; null restores xdg-open.
void SetURLOpener(bool (*opener)(const char* url));
// What OpenURL hands to the opener: "file://" paths and absolute paths as file
// URLs, texts without "://" as "http://%s", anything else unchanged.
void MakeOpenableUrl(const char* text, char out[2048]);

// The desktop's sound settings; false when no known settings program starts.
bool OpenSoundPreferences();
// One of the sound settings programs OpenSoundPreferences starts is on PATH.
bool CanOpenSoundPreferences();
