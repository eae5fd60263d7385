#pragma once

// Small font and text utilities of custom controls: font copies, fonts from a
// font description, one-line text measuring, character removal, rectangular
// hit paths and integers from the per-user XML settings file.

#include "platform/graphics/geometry.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <memory>

// A copy that takes the source's font object and flags; a source without a font
// object gives a system font record with no object, whatever its flags say.
LGuiFont CopyGuiFont(const LGuiFont& source);

// Removes every occurrence of c in place; returns text.
char* RemoveAllChars(char* text, char c);

// Replaces the path in the slot by one rectangle from (left, top) to (right, bottom).
void SetRectPath(std::unique_ptr<platform::Path>& slot, int32_t left, int32_t top, int32_t right,
                 int32_t bottom);

// The setting's leading decimal number from the per-user XML settings file; the
// default when the value is missing or empty, 0 when it does not start with a number.
int32_t ReadXmlSettingInt(const char* section, const char* name, int32_t defaultValue);
