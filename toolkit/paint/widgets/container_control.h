#pragma once

// A view container that behaves as one control view: the control base's
// fields, palette and property messages (without the tool tip) over a
// container of child views. Composite views (the list view, the spin edit)
// derive from it; its input is the shared click logic followed by the
// container's routing to the children.

#include "toolkit/paint/widgets/control_views.h"

class LViewContainerControl : public LViewContainer, public LControlFields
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
};
