#pragma once

// What the low-disk-space notice asks of the system: whether the user's Trash
// holds something that emptying it would free, and how many writable local
// volumes there are to move the working folder to.

#include <string>

enum class TrashState
{
    kEmpty,      // nothing there but ".DS_Store" (or no Trash yet)
    kHoldsFiles, // emptying it frees space
    kUnreadable,
};

// $XDG_DATA_HOME/Trash/files (default ~/.local/share/Trash/files); empty
// without a home folder.
std::string UserTrashFolder();
TrashState ReadTrashState(const std::string& folder);

// Writable local volumes in a mount table of the /proc/self/mounts form:
// devices under /dev/ that are not mounted read-only and are no network file
// system. A device mounted twice counts once.
int CountWritableLocalVolumes(const std::string& mountTable);
