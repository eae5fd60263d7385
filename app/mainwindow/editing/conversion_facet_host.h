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
    // The open frequency analyses, after the channel count changed.
    virtual void RefreshFrequencyAnalysis() = 0;
    // The menu under the first tool-bar button of the commands that is shown.
    virtual void PopUpUnderBarButton(LMenu* holder, std::initializer_list<int> commands) = 0;
};
