/*
 * Copies the static shortcut table into the toolkit's key-to-command list, row for row and in the
 * same order, with commands as 32-bit integers.
 */
#include "app/mainwindow/dispatch/command_table.h"

#include "app/startup/static_tables.h"
#include "toolkit/window/base/keys.h"

std::vector<LKeyToCommandMap> MainWindowShortcutKeys()
{
    const ShortcutTable shortcuts = MainWindowShortcuts();
    std::vector<LKeyToCommandMap> keys(shortcuts.count);
    for (size_t i = 0; i < shortcuts.count; ++i) {
        keys[i].key = LKey::Raw(shortcuts.entries[i].key);
        keys[i].command = int32_t(shortcuts.entries[i].command);
    }
    return keys;
}
