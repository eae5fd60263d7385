#pragma once

// Custom-drawn widgets of the retained views built by the start screen, the
// transport buttons and a few dialogs: a button showing a picture and a text,
// a check box and a tool-tip bubble.

#include "toolkit/paint/widgets/button_views.h"

#include <memory>

class LImageBuffer;

namespace viewmsg {
constexpr uint32_t kSetImageResource = 0x0E000401;
constexpr uint32_t kSetHoverImageResource = 0x0E000402;
constexpr uint32_t kSetThirdImageResource = 0x0E000403;
constexpr uint32_t kSetImageBuffer = 0x120008B1;
constexpr uint32_t kSetHoverImageBuffer = 0x120008B2;
constexpr uint32_t kSetImageScale = 0x220008B1;
constexpr uint32_t kSetBorderColour = 0x16000104;
constexpr uint32_t kGetChecked = 0x18000402;
constexpr uint32_t kSetChecked = 0x1A000402;
constexpr uint32_t kSetCheckColour = 0x16000103;
constexpr uint32_t kGetPreferredSize = 0x10000101;
} // namespace viewmsg

// A picture loaded from the resources or copied from another image.
struct LViewPicture
{
    LViewPicture();
    ~LViewPicture();
    LViewPicture(const LViewPicture&) = delete;
    LViewPicture& operator=(const LViewPicture&) = delete;

    // Resource pictures are PNG (kind 4). False leaves the picture empty.
    bool LoadResource(int32_t id);
    bool LoadFile(const char* path);
    // A copy of a usable image of positive size; false keeps the old one.
    bool CopyFrom(const LImageBuffer& image);
    bool Usable() const;
    int32_t Width() const;
    int32_t Height() const;

    std::unique_ptr<LImageBuffer> image;
    int32_t resourceId = -1;
};

// The picture of w x h fitted into the box keeping its aspect ratio: the
// width fills when it is relatively wider, else the height. Empty when the
// picture has no size.
LViewBox FitPictureInBox(float w, float h, const LViewBox& box);
// Half-pixel rounding to a whole pixel: ceil(v - 0.5) below 0, else floor(v + 0.5).
float AlignToPixel(float v);

class LViewImageTextButton : public LViewButtonBase
{
public:
    // Alignment of the picture-and-text group: 0 left, 1 centred, 2 right.
    LViewImageTextButton(LViewContainer* parent, int32_t id, const LViewBox& rect, int32_t alignment = 1);
    ~LViewImageTextButton() override;

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;

    // The picture shown now: the hover one while hovered when it is loaded.
    const LViewPicture& CurrentPicture() const;
    // Where the picture lands for the bounds: fitted, at the alignment.
    LViewBox PictureBox(const LViewPicture& picture) const;

    LViewPicture normal;
    LViewPicture hovered;
    float imageScale = 1.0f;
    int32_t groupAlignment;
};

class LViewCheckBox : public LViewTextControl
{
public:
    LViewCheckBox(LViewContainer* parent, int32_t id, const LViewBox& rect);

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;

    // The box at the top left, the text 1.5 box sides to its right, the
    // shorter of the two centred on the taller; kept until text or bounds change.
    void UpdateLayout(LPaintContext* context);

    bool checked = false;
    LViewBox boxRect, textRect; // local coordinates
    bool layoutValid = false;
    LGuiColor borderColour = viewcolours::Rgb(34, 34, 40);
    LGuiColor disabledBorderColour = viewcolours::Rgb(48, 48, 48);
    LGuiColor checkColour = viewcolours::Rgb(255, 255, 255);
    LGuiColor disabledCheckColour = viewcolours::Rgb(125, 125, 125);
    LGuiColor hoverBackground = viewcolours::Rgb(48, 49, 55);
};

class LViewToolTip : public LViewLabel
{
public:
    LViewToolTip(LViewContainer* parent, int32_t id, const LViewBox& rect);

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    // The rectangle's right and bottom grown to hold the text and its padding.
    void PreferredSize(float box[4]);
};

LViewCheckBox* AddCheckBoxView(LViewContainer* container, int32_t id, const LViewBox& rect);
LViewToolTip* AddToolTipView(LViewContainer* container, int32_t id, const LViewBox& rect);
