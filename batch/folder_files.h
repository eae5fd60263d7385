#pragma once

// The files below a folder, for the lists that take a whole folder.

#include <string>
#include <vector>

// Every file below folder, depth first in directory order. Each folder is
// entered once by device and inode, so a link back up the tree cannot make
// the walk run forever. Entries for which skip answers true (by name) are
// left out, with their subfolders; "." and ".." always are.
std::vector<std::string> ListFilesBelow(const std::string& folder,
                                        bool (*skip)(const std::string& name) = nullptr);
