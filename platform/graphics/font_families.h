#pragma once

// The installed font families as fontconfig reports them, each with its faces.

#include <string>
#include <vector>

namespace platform {

struct FontFace
{
    std::string postScriptName;
    int weight = 0; // fontconfig's weight scale (80 regular, 200 bold)
    int slant = 0;  // 0 roman, 100 italic, 110 oblique
};

struct FontFamily
{
    std::string name; // UTF-8, the family's first name
    std::vector<FontFace> faces;
};

// One entry per face set in fontconfig's order; a family reported twice comes
// twice (callers drop duplicates). Faces of a family: the plain one first.
std::vector<FontFamily> InstalledFontFamilies();

} // namespace platform
