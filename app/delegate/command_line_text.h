#pragma once

// Command lines that reach the running editor as text or as words: the words
// go to the main window's command line, except the one form a web browser
// starts us with, the program name and one URL of our own scheme
// ("orvo.klangor:..."), which is a sign-in redirect for its waiter.

class LMainWindow;
class MainDialog;

constexpr const char* kOwnUrlScheme = "orvo.klangor:";

// Splits text into words (double quotes group) and hands them on.
void HandleCommandLineText(MainDialog* window, const char* text);
// Clears the launch property; no words: nothing; a redirect URL: dispatched
// under the redirect registry's lock; otherwise the main window's command line.
void HandleCommandLineWords(MainDialog* window, const char* const* words, int count);
// The same for a window and the launch property flag it keeps.
void HandleCommandLineText(LMainWindow& window, bool& hasLaunchProperty, const char* text);
void HandleCommandLineWords(LMainWindow& window, bool& hasLaunchProperty, const char* const* words, int count);
