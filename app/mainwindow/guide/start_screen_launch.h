#pragma once

// What the main window hands the start screen when it opens it: the product
// name and up to three featured items. The window itself is
// KRStartScreenWindow (start_screen_window.h); this base is what the main
// window talks to.

#include "platform/graphics/geometry.h"

#include <cstdint>
#include <list>
#include <string>

struct KRFeaturedItem
{
    int32_t command = 0;
    uint8_t data[16] = {};
    uint64_t value64 = 0;
    uint32_t value32 = 0;
    uint16_t value16 = 0;
    uint8_t value8 = 0;
    // What the main window ranks the items by.
    const char* title = "";
    const char* description = "";
    const char* keywords = ""; // comma-separated
    int8_t score = 0;
    // The tile's pictures, plain and hovered (0: none).
    int16_t image = 0, hoverImage = 0;
};

// The featured items' order: a before b when a scores higher. Equal scores
// answer "not before", so a stable sort keeps them as they came.
bool CompareFeaturedItemsByScore(const KRFeaturedItem& a, const KRFeaturedItem& b);

class KRViewMDIStartScreen
{
public:
    virtual ~KRViewMDIStartScreen() = default;
    // What the main window asks of the screen's window.
    // The recent file chosen on its tile; empty when none.
    virtual std::string ChosenPath() const { return {}; }
    // In a superview and not destroyed.
    virtual bool IsViewShown() const { return false; }
    // Takes the view out of the main window's.
    virtual void Detach() {}
    // Control 2011, the show-at-start-up check box, and the relayout.
    virtual void SetControlValue(int32_t /*id*/, int32_t /*value*/) {}
    virtual platform::Rect ControlFrame(int32_t /*id*/) const { return {}; }
    virtual void Relayout(const platform::Rect& /*controlFrame*/) {}
    // Over the document area, in the main window's pixels.
    virtual void Place(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    char productName[8] = "Klangor";
    std::list<KRFeaturedItem> featured; // at most three
};
