/*
 * Paints the dark panels with their pictures and texts, and does the pixel work that loads and
 * recolours image buffers. The extended panel recomputes its rectangles at the start of a paint,
 * fills the background, then draws either the logo alone or the picture, both texts and, if there
 * is room, the corner image. Each panel owns its buffers and releases them on destruction. The
 * icon pair is filled in by a static set-up function that stores its state before attaching the
 * control to the window.
 */
#include "toolkit/paint/meters/logo_background.h"

#include "core/formats/rounding.h"

#include "image/codecs/pixel_accessor.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

LRectangle RectAt(int32_t x, int32_t y, int32_t w, int32_t h)
{
    return LRectangle{x, y, x + w, y + h};
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap: one ending
// at x = 50 and one starting at 50 are apart.
bool Overlaps(const LRectangle& a, const LRectangle& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void FillPanel(LPaintContext& c, int W, int H)
{
    LGuiColor panel;
    GetLogoBackgroundColour(&panel);
    c.FillRect(LGuiSolidBrush(LGuiColorAlpha{panel.rgb, 255}), 0, 0, float(W), float(H));
}

void Free(LImageBuffer& buffer)
{
    buffer.Release();
}

} // namespace

void GetLogoBackgroundColour(LGuiColor* out)
{
    static const LGuiColor panel{LRGBColor::FromBytes(48, 49, 55)};
    *out = panel;
}

void DrawImageBufferAt(LPaintContext& c, const LImageBuffer& buffer, int x, int y, float opacity)
{
    LGuiImage image;
    image.SetFromImageBuffer(buffer, false);
    if (!image.IsEmpty())
        image.Draw(c, x, y, opacity);
}

bool TintImageByLuminance(LImageBuffer& buffer, const LRGBColor& dark, const LRGBColor& light)
{
    if (!buffer.IsUsable() || !buffer.PrepareAndGetPixels())
        return false;
    LPixelAccessor pixels;
    if (!pixels.Attach(&buffer, 0) || pixels.count == 0)
        return false;
    const uint32_t d[3] = {dark.Red8(), dark.Green8(), dark.Blue8()};
    const uint32_t l[3] = {light.Red8(), light.Green8(), light.Blue8()};
    auto luma = [](uint32_t c) {
        // The weights add up to 256, so the shift by 8 keeps the result in 0..255; white gives
        // exactly 255.
        return int32_t((76 * ((c >> 16) & 0xFF) + 155 * ((c >> 8) & 0xFF) + 25 * (c & 0xFF)) >> 8);
    };
    // The opaque pixels' darkest and brightest luminance.
    int32_t lo = 2147483647, hi = 0;
    for (; !pixels.AtEnd(); pixels.Advance()) {
        const uint32_t c = pixels.Load();
        // Fully transparent pixels are left out, or their hidden colour would stretch the range
        // and flatten the visible contrast.
        if ((c >> 24) == 0)
            continue;
        const int32_t y = luma(c);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    const float range = float(int32_t(uint32_t(hi) - uint32_t(lo)));
    // The first pass ran the accessor to its end; attaching again starts the second pass from the
    // first pixel.
    pixels.Attach(&buffer, 0);
    for (; !pixels.AtEnd(); pixels.Advance()) {
        const uint32_t c = pixels.Load();
        // Transparent pixels had no part in the range, so theirs can fall below 0 or above 1. The
        // next step turns these into the dark and the light colour.
        const float f = float(luma(c) - lo) / range;
        // NaN (one luminance throughout) fails the test and gives the dark colour.
        const uint32_t t = f > 0 ? uint32_t(std::min(f, 1.0f) * 255.0f) : 0;
        uint32_t out = c & 0xFF000000u;
        for (int i = 0; i < 3; ++i) {
            // Multiplying by 257, adding 257 and shifting by 16 stands in for a division by 255.
            // The added 257 makes the top end exact: d = 0, l = 200, t = 255 gives 51000 x 257 +
            // 257 = 13107257, which shifts down to 200; without it the result would be 199.
            const uint32_t v = t == 0 ? d[i] : ((d[i] * (255 - t) + l[i] * t) * 257 + 257) >> 16;
            out |= (v & 0xFF) << (16 - 8 * i);
        }
        pixels.Store(out);
    }
    return true;
}

bool LoadResourceImageBuffer(const char* name, LImageBuffer& out)
{
    LGuiImage image;
    if (!image.LoadResource(name) || !image.Image() || image.Image()->Representations().empty())
        return false;
    // Only the first representation is read, and its raster sets the size of the buffer.
    const platform::Raster* raster = image.Image()->Representations()[0].raster.get();
    if (!raster)
        return false;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = raster->Width();
    f.height = raster->Height();
    if (!out.Create(f))
        return false;
    uint8_t* pixels = out.PrepareAndGetPixels();
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            uint8_t rgba[4];
            raster->ReadPixel(x, y, rgba);
            uint8_t* p = pixels + size_t(y) * out.format.rowStride + size_t(x) * 4;
            // ReadPixel's bytes are taken as R, G, B, A, so the first and third change places for
            // the B, G, R, A buffer.
            p[0] = rgba[2], p[1] = rgba[1], p[2] = rgba[0], p[3] = rgba[3];
        }
    return true;
}

// Plain logo -----------------------------------------------------------------

LOrvoLogoBackgroundControl::~LOrvoLogoBackgroundControl()
{
    Free(background.logo);
    Detach();
}

void LOrvoLogoBackgroundControl::PaintContent(LPaintContext& c)
{
    FillPanel(c, width, height);
    const LImageFormat& f = background.logo.format;
    // A negative coordinate means the logo is larger than the panel in that direction: a 121 pixel
    // logo in a 100 pixel panel gives 50 - 60 = -10 and is not drawn.
    int32_t x = width / 2 - f.width / 2, y = height / 2 - f.height / 2;
    if (x >= 0 && y >= 0 && background.logo.IsUsable())
        DrawImageBufferAt(c, background.logo, x, y, 1.0f);
}

// Logo or picture with captions ------------------------------------------------

void LExtendedBackground::Layout(int32_t W, int32_t H)
{
    const int32_t pw = picture.format.width, ph = picture.format.height;
    const int32_t qw = cornerImage.format.width, qh = cornerImage.format.height;
    const int32_t cw = captionWidth, ch = captionHeight, nw = noteWidth, nh = noteLineHeight;
    if (!extended) {
        if (compact)
            return; // the rectangles keep their last values
        const int32_t lw = logo.format.width, lh = logo.format.height;
        logoRect = RectAt((W - lw) / 2, (H - lh) / 2, lw, lh);
        return;
    }
    if (!compact) {
        // The stack is centred as if the note were one line high. With H = 400, ph = 100, ch = 30
        // and nh = 20, top is 125, the picture ends at 225, the caption spans 235 to 265 and the
        // note starts at 271, 70 pixels high.
        int32_t top = (H - (ch + ph + nh)) / 2;
        pictureRect = RectAt((W - pw) / 2, top, pw, ph);
        captionRect = RectAt((W - cw) / 2, top + ph + ch / 3, cw, ch);
        int32_t noteW = int32_t(0.6 * nw), noteH = int32_t(3.5 * nh);
        noteRect = RectAt((W - noteW) / 2, captionRect.bottom + int32_t(0.3 * nh), noteW, noteH);
        cornerRect = LRectangle{W - qh / 5 - qw, H - qh / 5 - qh, W - qh / 5, H - qh / 5};
        return;
    }
    // The compact form hangs from the bottom left corner, with margins of a fifth of the picture's
    // size. For H = 100, a 50 x 50 picture and ch = 20, the picture ends at y = 90 and the caption
    // at 90 - 25 - 4 = 61, just above its middle.
    pictureRect = RectAt(pw / 5, H - ph / 5 - ph, pw, ph);
    int32_t captionBottom = pictureRect.bottom - ph / 2 - ch / 5;
    int32_t noteW = int32_t(std::lround(0.6 * nw)), noteH = int32_t(std::lround(3.5 * nh));
    // The column is as wide as the wider text, and each text is centred in it, so their middles
    // line up.
    int32_t column = std::max(noteW, cw);
    int32_t columnLeft = pictureRect.right + qw / 5;
    captionRect = LRectangle{columnLeft + (column - cw) / 2, captionBottom - ch,
                             columnLeft + (column - cw) / 2 + cw, captionBottom};
    noteRect = RectAt(columnLeft + (column - noteW) / 2, captionBottom + nh / 5, noteW, noteH);
    cornerRect = LRectangle{W - qw / 5 - qw, H - qh / 5 - qh, W - qw / 5, H - qh / 5};
}

bool LExtendedBackground::CornerImageShown() const
{
    // Reads the rectangles that Layout stored, so Layout must have run for the current size first.
    return !Overlaps(cornerRect, captionRect) && !Overlaps(cornerRect, noteRect);
}

LOrvoLogoQRBackgroundControl::~LOrvoLogoQRBackgroundControl()
{
    Free(background.logo);
    Free(background.picture);
    Free(background.cornerImage);
    Detach();
}

void LOrvoLogoQRBackgroundControl::PaintContent(LPaintContext& c)
{
    LExtendedBackground& b = background;
    // Laying out on each paint keeps the rectangles in step with the control's size without a size
    // handler.
    b.Layout(width, height);
    FillPanel(c, width, height);
    if (!b.extended) {
        if (b.logo.IsUsable())
            DrawImageBufferAt(c, b.logo, b.logoRect.left, b.logoRect.top, 1.0f);
        return;
    }
    if (b.picture.IsUsable())
        DrawImageBufferAt(c, b.picture, b.pictureRect.left, b.pictureRect.top, 1.0f);
    LGuiFont saved = c.font;
    c.textColour = LGuiColorAlpha{LRGBColor::FromBytes(120, 122, 128), 255};
    auto text = [&](const LGuiFont& font, const std::string& s, const LRectangle& r) {
        // A font that is not loaded leaves the context's font as it is, so the note then falls
        // back to the caption's font.
        if (font.font)
            c.font = font;
        c.DrawText(s.c_str(), 1, 0, 1, 0, true, float(r.left), float(r.top), float(r.Width()),
                   float(r.Height()));
    };
    text(b.captionFont, b.caption, b.captionRect);
    text(b.noteFont, b.note, b.noteRect);
    c.font = saved;
    if (b.CornerImageShown() && b.cornerImage.IsUsable())
        DrawImageBufferAt(c, b.cornerImage, b.cornerRect.left, b.cornerRect.top, 1.0f);
}

// Icon pair --------------------------------------------------------------------

LIconPairControl::~LIconPairControl()
{
    iconA.Release();
    iconB.Release();
    Detach();
}

void LIconPairControl::PaintContent(LPaintContext& c)
{
    c.FillRect(LGuiSolidBrush(LGuiColorAlpha{backgroundColour, 255}), 0, 0, float(width), float(height));
}

void LIconPairControl::Setup(LIconPairControl* control, LWindow* window, int32_t a, int32_t b)
{
    if (!control)
        return;
    // Sixteen characters hold any 32-bit decimal: at most eleven with the sign, plus the
    // terminator.
    char name[16];
    std::snprintf(name, sizeof name, "%d", a);
    control->iconA.LoadNamed(name);
    std::snprintf(name, sizeof name, "%d", b);
    control->iconB.LoadNamed(name);
    int32_t size = window ? RoundAddHalfTruncate(window->charHeightPixels) : 0;
    control->sizeA = control->sizeB = size;
    control->owner = window;
    control->controlId = kControlId;
    control->mode = 5;
    control->stateA = control->stateB = false;
    if (control->view)
        control->Redraw();
    control->reserved = 0;
    platform::Colour bg = platform::GetSystemColour(platform::SystemColour::ControlBackground);
    control->backgroundColour = LRGBColor::FromComponents(bg.r, bg.g, bg.b);
    control->Attach(window, kControlId);
}
