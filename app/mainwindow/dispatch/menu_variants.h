#pragma once

// The feature tests the menu bar's contents depend on, each taken once per
// process (the first answer is kept; drawing a variant records it).

// "KLANGORFademenuon"/"...off": the fade lines as a "Fade" submenu.
bool IsFadeMenuVariantOn();
// "Hkvg": the "AI Vocal Cleanup" items (7050 twice, 7055).
bool IsAiVocalCleanupShown();
// "CCFd": 7035 reads "AI Voice Cleanup" rather than "Noise Cleanup".
bool IsAiVoiceCleanupNamed();

// "KLANGORPitchmenuv2on"/"...off": the pitch button (2141) opens its menu.
bool IsPitchMenuV2On();
// "Wpce", asked only for install theme 13 ("highlowpass"): the high- and
// low-pass rows leave the clean-up menu for the pop-up that lists them first.
bool IsHighLowPassMoved();

// Tests: forget the kept answers (the theme test keeps its own, see
// ResetInstallThemeCache). Main thread, with no test asking meanwhile.
void ResetMenuVariantCaches();
