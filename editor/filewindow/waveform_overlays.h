#pragma once

// What the main waveform view shows and opens over its waveform: the quick
// menus after a finished selection, the context menus of the right button
// (transcript strip, regions, bookmarks, suggestions, else the main
// window's general menu) and the overlay paint steps (quick-action buttons,
// quick menus, the speech strip, the countdown).

#include "editor/filewindow/waveform_items.h"
#include "toolkit/window/menus/menu.h"

#include <cstdint>
#include <string>
#include <vector>

class KRWaveformView;

// Box colours of the floating controls: normal at half opacity, hovered opaque.
constexpr uint8_t kOverlayBoxColour[3] = {161, 203, 255};
constexpr uint8_t kOverlayBoxHoverColour[3] = {123, 151, 185};
struct OverlayBoxLook
{
    LRGBColor colour;
    float opacity = 0.5f;
};
OverlayBoxLook OverlayBox(bool hovered);

// Which of the right-click menus a release opens.
enum class WaveformMenuKind
{
    None,       // nothing (a region without a file window)
    Transcript, // the speech strip
    Region,
    Suggestion,
    Bookmark,
    General, // message 101 to the file window
};

class WaveformOverlays : public WaveformOverlayHooks
{
public:
    virtual ~WaveformOverlays() = default;

    void OnContextMenu(KRWaveformView& view, int32_t x, int32_t y, bool press) override;
    bool OnMove(KRWaveformView& view, int32_t x, int32_t y) override;
    bool OnPress(KRWaveformView& view, int32_t x, int32_t y) override;
    bool OnRelease(KRWaveformView& view, int32_t x, int32_t y) override;
    void OnLeave(KRWaveformView& view) override;
    bool IsOverButton(const KRWaveformView& view, int32_t x, int32_t y) override;

    // The right-button release: the first menu whose test applies.
    WaveformMenuKind OnRButtonUp(KRWaveformView& view, int32_t x, int32_t y);
    // The suggestion item's pop-up menu.
    void ShowSuggestionMenu(KRWaveformView& view, int32_t x, int32_t y);

    // Shows a built menu at view pixels and releases it; tests override it to
    // read the menu instead of waiting for a choice.
    virtual void Popup(KRWaveformView& view, WaveformMenuKind kind, LMenu& menu, int32_t x, int32_t y);

private:
    bool leftPress_ = false;
};

// The menus' items, for building and for tests.
void BuildTranscriptMenu(LMenu* menu, bool onWord);
void BuildRegionMenu(LMenu* menu, const KRWaveformView& view);
void BuildBookmarkMenu(LMenu* menu);
void BuildSuggestionMenu(LMenu* menu);
