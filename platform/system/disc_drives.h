#pragma once

// The optical drives the system offers (CD and DVD readers and writers).

#include <string>
#include <vector>

namespace platform {

// Device paths of the drives libcdio finds; empty without any.
std::vector<std::string> ListDiscDrives();
int CountDiscDrives();

} // namespace platform
