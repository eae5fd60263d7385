#pragma once

// The install theme: a small id taken once per process from the "theme"
// value of the installer's referral data ("Software"/"RefData", key=value
// pairs joined by '&'), and the theme-and-flag predicates built on it.

#include <cstdint>

// The value of the key in "Software"/"RefData", URL-decoded, at most 259
// bytes; empty when the data or the key is absent. Keys compare exactly.
void ReadRefDataValue(const char* key, char out[260]);

// The theme of a "theme" value: the first substring that matches, in the
// order dereverb, noise, eq, music, sfx, podcast, mp3, join, wav,
// removevocals, trim, highlowpass, effects, aiaudioenhancer, plugins, merge,
// reverb, transcript, mastering, pitchchanger, karaoke, fft,
// speedchange/slowdown/speedup, loop, split, isolatevocals, record, ringtone,
// reverse; 0 for none.
int ClassifyInstallThemeValue(const char* value);

// ClassifyInstallThemeValue of "theme", read once per process.
int ClassifyInstallTheme();

// True when the install theme is `theme` and then the variant flag is on;
// the flag is not asked (nor drawn) for another theme. Cached per process.
bool IsThemeVariantOn(int theme, const char* flag);
// Theme 23 ("fft") with "Ukkd"; theme 6 ("record") with "S6cd".
bool IsFftThemeVariantOn();
bool IsRecordThemeVariantOn();
// Theme 19 ("transcript") with "Q9vi".
bool IsTranscriptThemeVariantOn();

// Tests: forget the cached theme and predicates.
void ResetInstallThemeCache();
