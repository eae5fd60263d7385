/*
 * Keeps a linked menu list alphabetical by walking the links themselves, so inserting at the head
 * needs no special case.
 */
#include "editor/furniture/menus/sorted_menu_entries.h"

#include <strings.h>

void InsertMenuEntrySorted(LDynamicMenuEntry** head, LDynamicMenuEntry* entry)
{
    if (!head || !entry)
        return;
    LDynamicMenuEntry** link = head;
    while (*link && strcasecmp((*link)->sortText.c_str(), entry->sortText.c_str()) <= 0)
        link = &(*link)->next;
    entry->next = *link;
    *link = entry;
}
