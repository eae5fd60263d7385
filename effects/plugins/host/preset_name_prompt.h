#pragma once

// The name prompt of a new plug-in user preset: asks until the name is
// file-safe, not blank and at most 27 characters (what a program file's name
// field holds), or the user cancels.

#include <string>

namespace platform {
class View;
}

inline constexpr size_t kPresetNameMax = 27;

bool AskUserPresetName(std::string& name, platform::View* owner);
