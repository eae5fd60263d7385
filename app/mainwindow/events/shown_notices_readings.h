#pragma once

// The notices' readings of this system: the Trash of the desktop's data
// folder and /proc/self/mounts.

#include "app/mainwindow/events/notices_readings.h"

class ShownNoticesReadings : public MainDialogNoticesReadings
{
public:
    std::string TrashFolder() override;
    bool ReadMountTable(std::string* text) override;
};
