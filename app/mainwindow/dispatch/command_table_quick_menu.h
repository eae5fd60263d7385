#pragma once

// The quick menu's names of the recent effects and of the chosen selection
// commands, read from the main window's command table. A file of its own:
// the quick menu asks it, and it needs nothing of the window but the table.

#include "app/mainwindow/dispatch/command_table.h"
#include "editor/filewindow/quick_menu.h"

#include <cstdint>
#include <vector>

class CommandTableQuickMenuSource : public QuickMenuCommandSource
{
public:
    explicit CommandTableQuickMenuSource(const std::vector<KRContextMenuItem>* table) : table_(table) {}
    bool Describe(int32_t id, QuickMenuCommand* out) override;
    void SelectionCommands(QuickMenuCommand out[3]) override;

private:
    const std::vector<KRContextMenuItem>* table_;
};
