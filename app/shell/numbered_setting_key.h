#pragma once

// The next free numbered child of a settings section ("1", "2", ...), for
// lists kept as numbered sub-sections.

#include "core/settings/settings_sections.h"

// The first n whose child path ("<parent path>/<n>/") holds no value. The
// caller creates the parents and writes the values.
void CreateNumberedSettingKey(const LSettingsKey& parent, LSettingsKey* child);
