#pragma once

// The feature tests the menu bar's contents depend on, each taken once per
// process (the first answer is kept; drawing a variant records it).

// "KLANGORFademenuon"/"...off": the fade lines as a "Fade" submenu.
bool IsFadeMenuVariantOn();
// "Hkvg": the "AI Vocal Cleanup" items (7050 twice, 7055).
bool IsAiVocalCleanupShown();
// "CCFd": 7035 reads "AI Voice Cleanup" rather than "Noise Cleanup".
bool IsAiVoiceCleanupNamed();

// Tests: forget the kept answers. Main thread, with no test asking meanwhile.
void ResetMenuVariantCaches();
