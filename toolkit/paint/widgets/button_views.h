#pragma once

// Push buttons and links of the view dialogs. A button is pressed by a left
// press and sends its command on the release unless the press was dragged
// more than a character width away; Return sends it while it has the focus.
// A link lights up over its text (the rectangle its last paint measured) and
// sends its command on a click anywhere in its bounds.

#include "toolkit/paint/widgets/control_views.h"

namespace viewmsg {
constexpr uint32_t kSetHoverBackground = 0x16000401;
constexpr uint32_t kSetPressedBackground = 0x16000403;
constexpr uint32_t kGetToggled = 0x180008B1;
constexpr uint32_t kSetToggled = 0x1A0008B1;
constexpr uint32_t kSetCornerValue = 0x220008B1;
constexpr uint32_t kSetLinkText = 0x0A000401;
constexpr uint32_t kSetHoverColour = 0x16000401;
constexpr uint32_t kSetNormalColour = 0x16000402;
constexpr uint32_t kSetSingleLine = 0x1A000401;
} // namespace viewmsg

class LViewButtonBase : public LViewTextControl
{
public:
    // Alignment of the caption: 0 left, 1 centre, 2 right.
    LViewButtonBase(LViewContainer* parent, int32_t id, const LViewBox& rect, int32_t alignment);

    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    // The dotted focus rectangle, when focused and the container shows cues.
    void PaintFocusCue(LPaintContext& context);

    bool toggled = false;
    LGuiColor hoverBackground = viewcolours::Rgb(0x4d, 0x50, 0x5a);
    LGuiColor pressedBackground = viewcolours::Rgb(0x30, 0x31, 0x37);
    int32_t captionAlignment;
    float cornerValue = 0.8f;
};

class LViewButton : public LViewButtonBase
{
public:
    using LViewButtonBase::LViewButtonBase;

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
};

class LViewLink : public LViewTextControl
{
public:
    LViewLink(LViewContainer* parent, int32_t id, const LViewBox& rect);

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    // Hover follows the whole-pixel point over the hot rectangle.
    void UpdateHover(int32_t x, int32_t y);

    char linkText[260] = {};
    LGuiColor normalColour = viewcolours::Rgb(0xff, 0xff, 0xff);
    LGuiColor hoverColour = viewcolours::Rgb(0x32, 0x96, 0xff);
    LGuiColor disabledColour = viewcolours::Rgb(0xa0, 0xa0, 0xa0);
    bool linkHover = false;
    // Relative to the view's top-left corner; empty before the first paint.
    float hotRect[4] = {0, 0, 0, 0};
    bool singleLine = false;
};

// The blue look of a dialog's primary button.
void SetAccentButtonColours(LViewButtonBase* button);
