#pragma once

// What the conversions and the Auto Normalize menu need of the rest of the
// main window, beyond the editor frame, the documents and the facets they
// are handed.

#include <initializer_list>

struct LMenu;

class MainDialogConversionHost
{
public:
    virtual ~MainDialogConversionHost() = default;

    // The format part of the status bar, after the defaults changed.
    virtual void UpdateFormatStatus() = 0;
};
