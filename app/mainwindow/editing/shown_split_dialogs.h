#pragma once

// The split facet's modal run as a person sees it, over the main window.

#include "app/mainwindow/editing/split_commands_dialogs.h"

class LMainWindow;

class ShownSplitDialogs : public MainDialogSplitDialogs
{
public:
    explicit ShownSplitDialogs(LMainWindow& window) : window_(window) {}

    bool RunSplitFileDialog(KRFileWindow* window, KRSplitRequest* request) override;

private:
    LMainWindow& window_;
};
