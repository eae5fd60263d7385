#pragma once

// Window backgrounds: a plain colour, a brush, a stretched picture, a two-colour
// gradient or the platform window colour. Costly kinds are rendered once into
// a cached image of the window's pixel size and copied per dirty rectangle.

#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_types.h"

class LPaintContext;

enum LBackgroundKind : int32_t
{
    kBackgroundNone = 0,
    kBackgroundColour = 1,
    kBackgroundBrush = 2,
    kBackgroundPicture = 3,
    kBackgroundHorizontalGradient = 4,
    kBackgroundVerticalGradient = 5,
    kBackgroundWindowColour = 6,
};

class LBackgroundPainter
{
public:
    LBackgroundPainter() = default;
    virtual ~LBackgroundPainter() = default;
    LBackgroundPainter(const LBackgroundPainter&) = delete;
    LBackgroundPainter& operator=(const LBackgroundPainter&) = delete;

    virtual void Render(int width, int height);
    virtual void Paint(LPaintContext& context);

    // The window reports its frame (points) and pixel factor; the size check reads them.
    void SetWindowFrame(double width, double height, double pixelFactor);
    // Renders again when the re-render flag is set or the pixel size changed.
    void UpdateSize();
    static void DrawCached(const LGuiImage& cached, LPaintContext& context, int x, int y, int w, int h);

    int32_t width = 0;
    int32_t height = 0;
    LGuiImage cached;
    const LGuiImage* picture = nullptr; // not owned
    LGuiSolidBrush brush;
    LGuiColor colour;
    int32_t kind = kBackgroundNone;
    LGuiColor gradientStart;
    LGuiColor gradientEnd;
    const void* window = nullptr; // not owned
    bool rerender = false;

protected:
    // Paints one kind over (0, 0, w, h) of a render surface.
    void RenderKind(LPaintContext& context, int w, int h);
    double frameWidth_ = 0, frameHeight_ = 0, pixelFactor_ = 1;
};

// Renders every kind into the cache and draws artwork on top of it.
class LOverlayBackgroundPainter : public LBackgroundPainter
{
public:
    void Render(int width, int height) override;
    void Paint(LPaintContext& context) override;
    virtual void DrawOverlay(LPaintContext& context) = 0;
};
