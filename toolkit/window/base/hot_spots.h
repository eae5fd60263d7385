#pragma once

// A mouse handler that turns rectangles of a window into clickable spots:
// a click posts the spot's command, entering a spot posts its hover command
// and shows the pointing hand.

#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <cstdint>

struct LHotSpot
{
    LHotSpot* next = nullptr;
    uint32_t id = 0;
    int32_t x = 0, y = 0, width = 0, height = 0; // handler pixels
    uint32_t clickCommand = 0;
    uint32_t hoverCommand = 0; // 0 = none

    bool Contains(int px, int py) const { return x <= px && px < x + width && y <= py && py < y + height; }
};

class LHotSpotMouseHandler : public LMouseHandler
{
public:
    LHotSpotMouseHandler() = default;
    ~LHotSpotMouseHandler() override;

    // Appends a spot (owned).
    void AddSpot(const LHotSpot& spot);
    bool OnLButtonDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;

    LHotSpot* spots = nullptr;
    LWindow* commandWindow = nullptr; // whose view gets the commands
    bool handShown = false;
    int32_t lastId = 0;
    platform::Ref<LTipObject> toolTip; // the window's tool tip

private:
    void RereadPoint(int* x, int* y) const;
};

// Hides the held tip when the window is alive.
void HideToolTip(LWindow* window, LTipObject* tip);
