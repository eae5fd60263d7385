#pragma once

// The transport buttons as retained views drawn as one segmented bar (the
// first rounded on the left, the last on the right); the player panel holds
// them, sizes them and turns their clicks into the main window's commands.

#include "editor/furniture/player/player_panel.h"
#include "toolkit/paint/widgets/image_text_button.h"


namespace viewmsg {
constexpr uint32_t kSetSegment = 0x0E000001;
constexpr uint32_t kSetActiveFill = 0x16000001;
constexpr uint32_t kGetDropDownHit = 0x18000001;
constexpr uint32_t kSetDropDown = 0x1A000001;
constexpr uint32_t kSecondaryPress = 0x4405;
} // namespace viewmsg

// What the two drawn button classes share: the segment, its corners and
// colours, the drop-down part and the last press point (view coordinates).
struct KRPlayerSegmentLook
{
    int32_t segment = 1; // 0 first, 1 middle, 2 last
    uint8_t corners[4] = {0, 0, 0, 0}; // top-left, top-right, bottom-left, bottom-right
    float radius = 4;
    LRGBColor upper = LRGBColor::FromBytes(0x50, 0x53, 0x5d);
    LRGBColor lower = LRGBColor::FromBytes(0x45, 0x48, 0x51);
    LRGBColor active = LRGBColor::FromBytes(0x2f, 0x6f, 0xc8);
    LRGBColor border = LRGBColor::FromBytes(0x22, 0x22, 0x28);
    LRGBColor highlight = LRGBColor::FromBytes(0x62, 0x65, 0x70);
    LRGBColor innerEdge = LRGBColor::FromBytes(0x3a, 0x3c, 0x44);
    LRGBColor outerEdge = LRGBColor::FromBytes(0x2a, 0x2b, 0x31);
    bool dropDown = false;
    int32_t pressX = -1, pressY = -1;

    void SetSegment(int32_t position);
    // True when the drop-down part is on and the last press fell right of
    // its separator, inside a view of the width and height.
    bool DropDownHit(float width, float height) const;
    // The segment messages; kNotHandled for any other code.
    uint32_t Handle(LView& view, LTypedValue& m);
};

// Background, face, drop-down part and border of one segment.
void PaintPlayerSegment(LPaintContext& c, LView& view, const KRPlayerSegmentLook& look, bool hovered, bool active,
                        bool enabled, const LViewPicture& picture, const char* label);

// A plain transport button: fires on release.
class KRPlayerButtonView : public LViewImageTextButton
{
public:
    KRPlayerButtonView(LViewContainer* parent, int32_t id, const LViewBox& rect)
        : LViewImageTextButton(parent, id, rect, 1)
    {
    }
    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;

    KRPlayerSegmentLook look;
};

// The image button base of the held buttons: fires on press.
class KRPlayerHoldButtonBase : public LViewTextControl
{
public:
    KRPlayerHoldButtonBase(LViewContainer* parent, int32_t id, const LViewBox& rect)
        : LViewTextControl(parent, id, rect)
    {
    }
    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;

    KRPlayerSegmentLook look;
    LViewPicture normal, second;
    bool checked = false;
};

// Rewind and forward: fire on press and again on the release that ends it.
class KRPlayerHoldButton : public KRPlayerHoldButtonBase
{
public:
    using KRPlayerHoldButtonBase::KRPlayerHoldButtonBase;
};
