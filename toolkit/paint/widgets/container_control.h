#pragma once

// A view container that behaves as one control view: the control base's
// fields, palette and property messages (without the tool tip) over a
// container of child views. Composite views (the list view, the spin edit)
// derive from it; its input is the shared click logic followed by the
// container's routing to the children.

#include "toolkit/paint/widgets/control_views.h"

class LViewContainerControl : public LViewContainer
{
public:
    LViewContainerControl(LViewContainer* parent, int32_t id, const LViewBox& rect);

    // The control codes; anything else goes to the container.
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    // The font becomes one character height in pixels.
    void OnCreate() override;

    // Press, release with focus and command, double click, leave.
    uint32_t HandleClickMessage(LTypedValue& m);
    // Whether the parent shows keyboard cues.
    bool ContainerShowsCues() const;

    bool pressed = false;
    bool enabled = true;
    char caption[260] = {};
    LDrawTextFormat format{0, 1, 0, 3, 0, true, 0.0f};
    LGuiColor disabledBackground = viewcolours::Rgb(0x40, 0x40, 0x40);
    LGuiColor disabledFrame = viewcolours::Rgb(0x30, 0x30, 0x30);
    LGuiColor secondTextColour = viewcolours::Rgb(0xeb, 0xeb, 0xeb);
    LGuiColor textColour = viewcolours::Rgb(0xff, 0xff, 0xff);
    LGuiColor greyColour = viewcolours::Rgb(0x87, 0x87, 0x87);
    LGuiColor disabledTextColour = viewcolours::Rgb(0xa0, 0xa0, 0xa0);
    float value = 0;
    bool hasFocus = false;
    bool focusCueWanted = false;
    LFontSpec font{{}, 1.0f, kFontSizeSystemMultiple, 1.0f, 0};
};
