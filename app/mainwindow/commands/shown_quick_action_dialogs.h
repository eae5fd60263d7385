#pragma once

// The quick-action and Settings commands' modal runs as a person sees them,
// over the main window.

#include "app/mainwindow/commands/quick_action_commands_dialogs.h"

class LMainWindow;

class ShownQuickActionDialogs : public MainDialogQuickActionDialogs
{
public:
    explicit ShownQuickActionDialogs(LMainWindow& window) : window_(window) {}

    bool RunOptionsSheet(KROptionsSheet& sheet, int startPage) override;
    bool RunAutoNormalizeSettings(KRFileWindow* window) override;

private:
    LMainWindow& window_;
};
