#pragma once

// The tool windows the main window owns (the events facet keeps them), as the
// facets that look at one or open one into its slot ask for them.

#include <memory>

class LWindow;
namespace platform {
class Window;
}

class MainDialogToolWindows
{
public:
    virtual ~MainDialogToolWindows() = default;

    // The window, null while it is closed.
    virtual LWindow* BookmarkListWindow() = 0;
    virtual LWindow* RegionListWindow() = 0;
    virtual LWindow* FftWindow() = 0;
    virtual LWindow* LiveFftWindow() = 0;
    virtual LWindow* TemporalFftWindow() = 0;
    virtual LWindow* EffectChainWindow() = 0;
    virtual LWindow* SpeechWindow() = 0;

    // The slot a new window is kept in (closing it empties the slot).
    virtual std::unique_ptr<LWindow>& BookmarkListWindowHolder() = 0;
    virtual std::unique_ptr<LWindow>& RegionListWindowHolder() = 0;
    virtual std::unique_ptr<LWindow>& FftWindowHolder() = 0;
    virtual std::unique_ptr<LWindow>& LiveFftWindowHolder() = 0;
    virtual std::unique_ptr<LWindow>& TemporalFftWindowHolder() = 0;
    virtual std::unique_ptr<LWindow>& EffectChainWindowHolder() = 0;
    virtual std::unique_ptr<LWindow>& SpeechWindowHolder() = 0;

    // Detaches the window's view and hands it to the deferred deletion; the
    // layout follows (an empty slot only marks the layout).
    virtual void CloseToolWindow(std::unique_ptr<LWindow>& slot) = 0;

    // The tool window just made key becomes the last used one (null: none is open).
    virtual void NoteActiveToolWindow(platform::Window* native) = 0;
};
