#pragma once

// The custom-drawn control views of view dialogs: the control base
// (enabled and pressed state, caption, text format, the fixed dark palette,
// font, focus, tool tip and the shared click logic), the static text and the
// horizontal rule. Buttons and links are in button_views.h.

#include "toolkit/paint/views/view_container.h"

namespace viewmsg {
constexpr uint32_t kSetToolTip = 0x0A000402;
constexpr uint32_t kGetCaption = 0x08000402;
constexpr uint32_t kSetCaption = 0x0A000401;
constexpr uint32_t kSetHorizontalAlign = 0x0E000403;
constexpr uint32_t kSetVerticalAlign = 0x0E000404;
constexpr uint32_t kSetWrapMode = 0x0E00040A;
constexpr uint32_t kSetLineBreakMode = 0x0E00040B;
constexpr uint32_t kGetCaptionWidth = 0x0C000404;
constexpr uint32_t kGetFont = 0x10000402;
constexpr uint32_t kSetFont = 0x12000401;
constexpr uint32_t kSetSecondTextColour = 0x16000103;
constexpr uint32_t kSetTextColour = 0x16000402;
constexpr uint32_t kCanTakeFocus = 0x18000102;
constexpr uint32_t kWantsReturn = 0x18000105;
constexpr uint32_t kWantsTab = 0x18000106;
constexpr uint32_t kWantsArrows = 0x18000107;
constexpr uint32_t kGetEnabled = 0x18000403;
constexpr uint32_t kAcceptsKeyboardFocus = 0x18000404;
constexpr uint32_t kWantsFocusCue = 0x18000405;
constexpr uint32_t kSetEnabled = 0x1A000405;
constexpr uint32_t kSetValue = 0x1E000401;
constexpr uint32_t kSetLineColour = 0x16000102;
} // namespace viewmsg

// The fixed palette of the control views.
namespace viewcolours {
inline LGuiColor Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return LGuiColor{LRGBColor::FromBytes(r, g, b)};
}
} // namespace viewcolours

// The state of a control, shared by the plain control view and the control
// that is a container of child views.
struct LControlFields
{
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

// Bounds, the dark background and the value (the height) of a new control.
void InitControlFields(LView& view, LControlFields& fields, const LViewBox& rect);
// The font becomes one character height in pixels.
void SetControlFontSize(LView& view, LControlFields& fields);
// Whether the view's live parent shows keyboard cues.
bool ParentShowsCues(const LView& view);
// Press, release with focus and command, double click, leave; kNotHandled
// for any other code.
uint32_t HandleControlClick(LView& view, LControlFields& fields, LTypedValue& m);
// The control's property messages except the tool tip; kNotHandled for any
// other code, which the caller hands to its base.
uint32_t HandleControlMessage(LView& view, LControlFields& fields, LTypedValue& m);

class LViewTextControl : public LView, public LControlFields
{
public:
    LViewTextControl(LViewContainer* parent, int32_t id, const LViewBox& rect);

    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override { return HandleClickMessage(m); }
    // The font becomes one character height in pixels.
    void OnCreate() override;

    // Press, release with focus and command, double click, leave.
    uint32_t HandleClickMessage(LTypedValue& m);
    // Whether the container shows keyboard cues.
    bool ContainerShowsCues() const;

    char toolTip[260] = {};
};

class LViewLabel : public LView
{
public:
    LViewLabel(LViewContainer* parent, int32_t id, const LViewBox& rect);

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    // The system face at one character height in pixels, regular.
    void OnCreate() override;
    // The height of the caption wrapped at the width, with the label's font.
    virtual int32_t GetHeightForWidth(int32_t width);

    char caption[260] = {};
    LGuiColor textColour = viewcolours::Rgb(0xff, 0xff, 0xff);
    LGuiColor disabledTextColour = viewcolours::Rgb(0xa0, 0xa0, 0xa0);
    LDrawTextFormat format{0, 0, 1, 0, 0, true, 0.0f};
    bool enabled = true;
    LFontSpec font{{}, 1.0f, kFontSizeSystemMultiple, 1.0f, 0};
};

class LViewSeparator : public LView
{
public:
    LViewSeparator(LViewContainer* parent, int32_t id, const LViewBox& rect);

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;

    LGuiColor lineColour = viewcolours::Rgb(0x80, 0x80, 0x80);
    float leftInset = 0;
    float rightInset = 0;
};

// Copies a font record of exactly 276 bytes out of or into a message; 6 for
// a wrong size (error 4) or a missing record.
uint32_t GetFontRecord(LTypedValue& m, const LFontSpec& font);
// Taken only in pixel units (a record in other units is ignored, still 1).
uint32_t SetFontRecord(LTypedValue& m, LFontSpec* font);
// Width of one line of the text in the font, in pixels (not rounded).
float MeasureTextWidth(const LFontSpec& font, const char* text);
