#include "toolkit/paint/dialogs/font_family_list.h"

#include <algorithm>
#include <cstring>

bool SortStringList(LStringNode** first)
{
    if (!first || !*first || !(*first)->next)
        return false;
    std::vector<LStringNode*> nodes;
    for (LStringNode* n = *first; n; n = n->next)
        nodes.push_back(n);
    // Byte order; equal texts keep no particular order.
    std::sort(nodes.begin(), nodes.end(),
              [](const LStringNode* a, const LStringNode* b) { return std::strcmp(a->text, b->text) < 0; });
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        nodes[i]->next = nodes[i + 1];
    nodes.back()->next = nullptr;
    *first = nodes.front();
    return true;
}

LFontFamilyList::~LFontFamilyList()
{
    Clear();
}

void LFontFamilyList::Clear()
{
    while (first) {
        LStringNode* n = first;
        first = n->next;
        delete n;
    }
    cursor = nullptr;
    members.clear();
}

void LFontFamilyList::Load()
{
    LoadFrom(platform::InstalledFontFamilies());
}

void LFontFamilyList::LoadFrom(const std::vector<platform::FontFamily>& families)
{
    Clear();
    for (const platform::FontFamily& family : families) {
        char name[260] = {};
        std::strncpy(name, family.name.c_str(), sizeof name - 1);
        bool known = false;
        for (LStringNode* n = first; n && !known; n = n->next)
            known = std::strcmp(n->text, name) == 0;
        if (!known) {
            auto* node = new LStringNode;
            std::memcpy(node->text, name, sizeof name);
            node->next = first;
            first = node;
        }
        members[family.name] = family.faces;
    }
    SortStringList(&first);
    cursor = first;
}

std::vector<std::string> LFontFamilyList::Names() const
{
    std::vector<std::string> out;
    for (LStringNode* n = first; n; n = n->next)
        out.emplace_back(n->text);
    return out;
}

const std::vector<platform::FontFace>* LFontFamilyList::Members(const std::string& family) const
{
    auto it = members.find(family);
    return it == members.end() ? nullptr : &it->second;
}
