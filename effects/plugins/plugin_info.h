#pragma once

// The common base of the plug-in information records: the plug-in type of a
// family, kept in "Settings"/"<family>PluginType".

#include <cstdint>

class LSoundPluginInfoBase
{
public:
    virtual ~LSoundPluginInfoBase() = default;

    // Writes the type as an integer under the family's name.
    void SavePluginType(const char* family) const;
    // Reads it back (0 when absent); anything but 1 and 2 reads as 0.
    void LoadPluginType(const char* family);

    uint32_t pluginType = 0;
};
