#pragma once

// The transport buttons as retained views drawn as one segmented bar (the
// first rounded on the left, the last on the right), and the strip that
// holds them: it sizes them from right to left in the order they were
// recorded and turns their clicks into the main window's commands.

#include "editor/furniture/player/player_panel.h"
#include "toolkit/paint/views/view_window.h"
#include "toolkit/paint/widgets/image_text_button.h"

#include <functional>
#include <list>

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

class KRPlayerButtonStrip : public LViewWindow
{
public:
    KRPlayerButtonStrip();
    ~KRPlayerButtonStrip() override;

    // A known id is overwritten in place; a new one goes to the head.
    void SetButton(int32_t id, const char* toolTip, int32_t secondCommand);
    void SetHoldButton(int32_t id, int32_t pressCommand, int32_t releaseCommand, const char* toolTip);
    // The views of the records (hold buttons for kind 1), segments set by place.
    void CreateButtonViews();
    // Right to left from the head of the list; the record button wider when it has a second command.
    void Layout();
    void OnResized() override { Layout(); }
    void Paint(LPaintContext& context) override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    // A child's notification: 0x4405 from a button, else a click to route.
    void OnChildNotification(int32_t childId, uint32_t message);

    std::list<KRPlayerButtonInfo> buttons;
    LRGBColor backgroundColour{0x4100, 0x4300, 0x4C00};
    uint8_t flag = 1;
    // Where the commands go (the main window); by default the host window's view.
    std::function<void(int32_t)> sendCommand;

private:
    KRPlayerButtonInfo& Record(int32_t id);
    const KRPlayerButtonInfo* Find(int32_t id) const;
    void Send(int32_t command);
};
