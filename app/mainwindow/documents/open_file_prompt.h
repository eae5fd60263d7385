#pragma once

// Commands that need an audio file ask here first. Without one, the user is
// pointed at the Open button of the tool bar's first tab with a text naming
// what the command would have done.

#include <cstdint>

class MainDialog;

// The four-character code of Cut, as the dispatcher knows it.
constexpr int32_t kCutCommandCode = ('c' << 24) | ('u' << 16) | ('t' << 8) | ' ';

// The callout text for a command: "Open an audio file to ..." for the known
// ones, "Please open an audio file" for the rest.
const char* OpenFileFirstPromptText(int32_t command);

// False when an audio file is active (the command may go on). True when the
// command must stop: during a take nothing is shown, otherwise the callout
// stands on the Open button when that button shows.
bool ShowOpenFileFirstPrompt(MainDialog& dialog, int32_t command);
