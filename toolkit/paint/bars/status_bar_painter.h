#pragma once

// The paint control that draws a window's status bar (control 800) and turns
// clicks and pointer moves over it into part commands and part tool tips.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_types.h"

class LStatusBar;

// A small clickable image and its width in pixels (0 without an image).
struct LGuiIcon
{
    LGuiImage image;
    int32_t width = 0;

    // The image resource of that name; the width is the image's, truncated.
    void LoadNamed(const char* name);
    void Release()
    {
        image.Release();
        width = 0;
    }
};

// The system font's height per point, measured once on a sample of letters and
// digits; 1.3076923 (and measured again next time) when that gives nothing.
double StatusFontPointToPixelRatio();

// The system font for the view's backing scale: size x scale + delta / ratio.
void CreateSystemFontForView(LGuiFont* font, const platform::View* view, int32_t sizeDelta, bool bold);

class LStatusBarPainter : public LPaintControl
{
public:
    explicit LStatusBarPainter(LStatusBar* owner) : owner(owner) {}
    ~LStatusBarPainter() override;

    void Attach(LWindow* window, int32_t id) override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int, int) override {}
    void OnLButtonUp(int x, int y) override;
    void OnSize() override;
    void OnBackingScaleChanged(double scale) override;
    void Paint(LPaintContext& context) override;

    LStatusBar* owner;
    LGuiFont font;

private:
    void RemoveToolTip();
};
