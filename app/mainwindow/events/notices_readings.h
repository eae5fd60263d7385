#pragma once

// What the low disk space notice reads of the system: the user's Trash
// folder and the mount table. ShownNoticesReadings reads the real ones;
// tests hand the notices facet a stand-in.

#include <string>

class MainDialogNoticesReadings
{
public:
    virtual ~MainDialogNoticesReadings() = default;

    virtual std::string TrashFolder() = 0;
    // The mount table's text; false when it cannot be read.
    virtual bool ReadMountTable(std::string* text) = 0;
};
