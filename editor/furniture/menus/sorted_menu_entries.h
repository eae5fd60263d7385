#pragma once

// Entries of a menu made at run time (the effect lists under Basic, Popular
// and Professional Effects), kept alphabetical as they are added.

#include <cstdint>
#include <string>

struct LDynamicMenuEntry
{
    LDynamicMenuEntry* next = nullptr;
    int32_t command = 0;
    char text[260] = {};
    std::string sortText;
};

// Links the entry in after every entry whose sort text compares
// case-insensitively smaller or equal, so entries that tie stay in the order
// they were added. The list does not own its entries.
void InsertMenuEntrySorted(LDynamicMenuEntry** head, LDynamicMenuEntry* entry);
