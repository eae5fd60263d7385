#pragma once

// Dark panels filling empty areas with the product logo, or with a second
// picture, two captions and a small corner image; the drawing of an image
// buffer at a point; recolouring by luminance; and the set-up of the icon-pair
// paint control.

#include "toolkit/paint/bars/status_bar_painter.h"
#include "toolkit/paint/host/paint_control.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_types.h"

#include <string>

// The panels' colour (48, 49, 55).
void GetLogoBackgroundColour(LGuiColor* out);

// The buffer drawn at its own size with its top-left corner at (x, y).
void DrawImageBufferAt(LPaintContext& context, const LImageBuffer& buffer, int x, int y, float opacity);

// Recolours the picture into a two-tone ramp: the darkest opaque pixels take
// the dark colour, the brightest the light one, linearly between by
// luminance (76 R + 155 G + 25 B) / 256; alpha is kept. Works through the
// pixel accessor, so any format it stores; false when the picture has no
// pixels to change.
bool TintImageByLuminance(LImageBuffer& buffer, const LRGBColor& dark, const LRGBColor& light);

// Reads a picture from the image resources into a B, G, R, A buffer.
bool LoadResourceImageBuffer(const char* name, LImageBuffer& out);

struct LOrvoLogoBackground
{
    LImageBuffer logo;
};

class LOrvoLogoBackgroundControl : public LPaintControlPrePaint
{
public:
    ~LOrvoLogoBackgroundControl() override;
    // The panel colour; the logo centred, left out when it does not fit.
    void PaintContent(LPaintContext& context) override;

    LOrvoLogoBackground background;
};

struct LExtendedBackground
{
    LImageBuffer logo;
    LImageBuffer picture;
    LImageBuffer cornerImage;
    LGuiFont captionFont;
    std::string caption;
    int32_t captionWidth = 0, captionHeight = 0;
    LGuiFont noteFont;
    std::string note;
    int32_t noteWidth = 0, noteLineHeight = 0;
    LRectangle logoRect, cornerRect, pictureRect, captionRect, noteRect;
    bool extended = false;
    bool compact = false;

    // The rectangles for a control W x H.
    void Layout(int32_t W, int32_t H);
    // The corner image is drawn only when it touches neither text.
    bool CornerImageShown() const;
};

class LOrvoLogoQRBackgroundControl : public LPaintControlPrePaint
{
public:
    ~LOrvoLogoQRBackgroundControl() override;
    void PaintContent(LPaintContext& context) override;

    LExtendedBackground background;
};

// The tag editor's pair of small icons; its drawing and events belong to the
// tag editor, the set-up is shared.
class LIconPairControl : public LPaintControlPrePaint
{
public:
    static constexpr int32_t kControlId = 10639;

    ~LIconPairControl() override;
    void PaintContent(LPaintContext& context) override;

    // Icons by decimal resource id, both sized R(character height) of the
    // window, then bound to the window's view 10639.
    static void Setup(LIconPairControl* control, LWindow* window, int32_t iconA, int32_t iconB);

    LGuiIcon iconA;
    LGuiIcon iconB;
    int32_t sizeA = 0, sizeB = 0;
    LWindow* owner = nullptr;
    int32_t controlId = 0;
    uint8_t mode = 0;
    bool stateA = false, stateB = false;
    uint16_t reserved = 0;
    LRGBColor backgroundColour;
};
