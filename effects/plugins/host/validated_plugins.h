#pragma once

// The plug-ins the user's own search validated: the list the search keeps in
// the settings ("VSTs Counts", "VSTPath %d"). A plug-in path that comes from
// a file or from the settings (a chain, a project, a preset, a stored
// choice) is loaded only when it is in this list, so opening a received
// chain never runs code from a library the user did not choose.

#include <cstdint>
#include <string>
#include <vector>

// The section the plug-in window's search keeps its list in.
inline constexpr const char* kVSTListSection = "VST Plugins";

// The stored paths of section, in stored order.
std::vector<std::string> ReadValidatedVSTPaths(const char* section = kVSTListSection);
// True when path equals one of them byte for byte.
bool IsValidatedVSTPath(const std::string& path, const char* section = kVSTListSection);
