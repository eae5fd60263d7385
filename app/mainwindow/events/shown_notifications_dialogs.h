#pragma once

// The reports' boxes as a person sees them over the main window, and the
// real disk and output device.

#include "app/mainwindow/events/notifications_dialogs.h"

class LMainWindow;
class MainDialogNotificationsFacet;

class ShownNotificationsDialogs : public MainDialogNotificationsDialogs
{
public:
    ShownNotificationsDialogs(LMainWindow& window, MainDialogNotificationsFacet& notifications)
        : window_(window), notifications_(notifications)
    {
    }

    void ShowRecorderBusyWindow() override;
    int ShowRecorderErrorBox(const char* text) override;
    void ShowLowDiskStopBox() override;
    uint64_t WorkingFolderFreeSpace() override;
    int32_t PlayerStopReason() override;

private:
    LMainWindow& window_;
    MainDialogNotificationsFacet& notifications_;
};
