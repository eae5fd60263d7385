#pragma once

// What Export to Video needs of the rest of the main window beyond the
// documents and the quick-action facet: the kind of the message bar its
// report shows.

#include <cstdint>

class MainDialogVideoExportHost
{
public:
    virtual ~MainDialogVideoExportHost() = default;

};
