#pragma once

// What the command-state refresh asks of the furniture around the menus and
// shows on it: the start screen's hand-over, the tabbed tool bar's visible
// tab and install theme, the speech navigator and a file window's bubble
// tip. The refresh facet answers it; a test hands the facet a stand-in.

#include <cstdint>

class KRFileWindow;

class MainDialogRefreshFurniture
{
public:
    virtual ~MainDialogRefreshFurniture() = default;

    // Hides the start screen the first time; false when already hidden.
    virtual bool HideStartScreenOnce() = 0;
    // The tabbed tool bar's visible tab, -1 without one.
    virtual int VisibleToolBarTab() = 0;
    // The install theme "transcript" with the variant "Q9vi".
    virtual bool IsTranscriptThemeVariant() = 0;
    // The speech navigator's window is open.
    virtual bool IsSpeechNavigationOpen() = 0;
    virtual void ShowFileWindowTip(KRFileWindow* window, int32_t control, const char* text) = 0;
};
