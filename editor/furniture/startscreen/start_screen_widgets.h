#pragma once

// The start screen's own views: the action tile, the fitted picture and its
// clickable video-thumbnail form, the link with a picture, the title text and
// the plain colour panel.

#include "toolkit/paint/widgets/image_text_button.h"

namespace viewmsg {
constexpr uint32_t kSetImagePath = 0x0A000405;
constexpr uint32_t kSetPictureBuffer = 0x12000E29;
constexpr uint32_t kGetPictureRect = 0x10000E2A;
constexpr uint32_t kGetPictureWidth = 0x1C000401;
constexpr uint32_t kGetPictureHeight = 0x1C000402;
constexpr uint32_t kGetPictureFlag = 0x18000404;
} // namespace viewmsg

// A picture and a title, left to right; darkened while hovered.
class KRStartScreenActionTile : public LViewImageTextButton
{
public:
    KRStartScreenActionTile(LViewContainer* parent, int32_t id, const LViewBox& rect)
        : LViewImageTextButton(parent, id, rect, 0)
    {
    }
    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;

    // Where the picture and the title start for the current look (for the paint and its tests).
    struct Placement
    {
        LViewBox picture; // empty without a picture
        float textX = 0;
        float textWidth = 0;
    };
    Placement Place(float textWidth) const;
};

// A picture fitted into the view and centred both ways; clicks send the id.
class KRStartScreenImage : public LViewTextControl
{
public:
    KRStartScreenImage(LViewContainer* parent, int32_t id, const LViewBox& rect);
    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    LViewBox PictureBox() const;

    LViewPicture picture;
};

class KRStartScreenVideoThumbnail : public KRStartScreenImage
{
public:
    using KRStartScreenImage::KRStartScreenImage;
    uint32_t HandleEvent(LTypedValue& m) override;
};

// A link with a small picture in front of its text.
class KRStartScreenImageLink : public LViewLink
{
public:
    using LViewLink::LViewLink;
    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;

    LViewPicture picture;
    float pictureWidth = 0, pictureHeight = 0;
};

class KRStartScreenTitleLabel : public LViewLabel
{
public:
    using LViewLabel::LViewLabel;
};

// One colour over the whole view: starts dark, the background message sets it.
class KRStartScreenPanel : public LView
{
public:
    KRStartScreenPanel(LViewContainer* parent, int32_t id, const LViewBox& rect);
    void Paint(LPaintContext& context) override;
};

KRStartScreenPanel* AddPanelView(LViewContainer* container, int32_t id, const LViewBox& rect);
KRStartScreenImage* AddImageView(LViewContainer* container, int32_t id, const LViewBox& rect);
KRStartScreenVideoThumbnail* AddVideoThumbnailView(LViewContainer* container, int32_t id, const LViewBox& rect);
