#pragma once

// The installed font families, sorted by name in byte order, each with its
// faces (kept for the rich-text export), and the sort of string lists.

#include "platform/graphics/font_families.h"

#include <map>
#include <string>
#include <vector>

struct LStringNode
{
    LStringNode* next = nullptr;
    char text[260] = {};
};

// Ascending byte order by relinking the nodes; false (unchanged) for fewer
// than two nodes. Equal texts may come in any order.
bool SortStringList(LStringNode** first);

class LFontFamilyList
{
public:
    LFontFamilyList() = default;
    ~LFontFamilyList();
    LFontFamilyList(const LFontFamilyList&) = delete;
    LFontFamilyList& operator=(const LFontFamilyList&) = delete;

    // The system's families.
    void Load();
    // The given families: one node per distinct name (exact bytes, at most 259
    // bytes kept), sorted; the cursor on the first.
    void LoadFrom(const std::vector<platform::FontFamily>& families);
    void Clear();

    // The names in list order.
    std::vector<std::string> Names() const;
    // The faces of the family; null when unknown.
    const std::vector<platform::FontFace>* Members(const std::string& family) const;

    LStringNode* first = nullptr;
    LStringNode* cursor = nullptr;
    std::map<std::string, std::vector<platform::FontFace>> members;
};
