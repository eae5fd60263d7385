/*
 * Answers the quick menu's lookups by copying names and shortcut texts from command table rows
 * into the caller's fixed-size buffers, where snprintf cuts a text that is too long.
 */
#include "app/mainwindow/dispatch/command_table_quick_menu.h"

#include <cstdio>

bool CommandTableQuickMenuSource::Describe(int32_t id, QuickMenuCommand* out)
{
    const KRContextMenuItem* row = table_ ? FindCommandRow(*table_, id) : nullptr;
    if (!row || !out)
        return false;
    out->id = id;
    snprintf(out->name, sizeof out->name, "%s", row->name ? row->name : "");
    snprintf(out->shortcut, sizeof out->shortcut, "%s", row->shortcut);
    return true;
}

void CommandTableQuickMenuSource::SelectionCommands(QuickMenuCommand out[3])
{
    for (int i = 0; i < 3; ++i) {
        const KRContextMenuItem& row = SelectionMenuCommands[i];
        // Reset before the id test, so an empty slot goes out as a default QuickMenuCommand.
        out[i] = QuickMenuCommand();
        if (row.id <= 0)
            continue;
        out[i].id = row.id;
        snprintf(out[i].name, sizeof out[i].name, "%s", row.name ? row.name : "");
        snprintf(out[i].shortcut, sizeof out[i].shortcut, "%s", row.shortcut);
    }
}
