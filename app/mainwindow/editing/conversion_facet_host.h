#pragma once

// What the conversions and the Auto Normalize menu need of the rest of the
// main window, beyond the editor frame, the documents and the facets they
// are handed.

#include <initializer_list>

class MainDialogConversionHost
{
public:
    virtual ~MainDialogConversionHost() = default;

};
