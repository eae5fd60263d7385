#pragma once

// Settings and variant tests the main window's command-state refresh reads,
// with the state it keeps between runs.

#include "playback/devices/record_device_setting.h"

// "Settings"/"RunsSinceLastInstall" above 5; read once per process.
bool HasManyRunsSinceInstall();
// The variant "VTti"; read once per process.
bool IsVariantVTtiOn();
// True once per user: while edit markers are shown and the tip was never
// offered; the first true answer records the offer.
bool ShouldShowEditMarkersTip();
// The side bar's tutorial topic was hidden in this process.
bool IsTutorialTopicHidden();

// Tests: forgets the once-per-process answers and the tutorial state.
void ResetCommandStateCaches();
