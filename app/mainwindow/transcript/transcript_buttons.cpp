// The two-image button and the transcript editor's icon button.

#include "app/mainwindow/transcript/transcript_buttons.h"

#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

using namespace viewmsg;

LTwoImageButtonView::LTwoImageButtonView(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewImageTextButton(parent, id, rect, 1)
{
}

uint32_t LTwoImageButtonView::HandleEvent(LTypedValue& m)
{
    if (m.code == kSetButtonColour) {
        LTypedValue::GetColor(m, &background);
        Invalidate();
        return kHandled;
    }
    return LViewImageTextButton::HandleEvent(m);
}

void LTwoImageButtonView::PaintBackground(LPaintContext& c)
{
    const LGuiColor& fill = !enabled ? background : (toggled || pressed) ? pressedBackground
                                                  : hover                ? hoverBackground
                                                                         : background;
    c.FillRectRGBA(fill.rgb.red, fill.rgb.green, fill.rgb.blue, 255, bounds.x1, bounds.y1, bounds.Width(),
                   bounds.Height());
}

void LTwoImageButtonView::PaintFirstImage(LPaintContext& c)
{
    if (!normal.Usable())
        return;
    const LViewBox box = PictureBox(normal);
    c.DrawImageBuffer(*normal.image, box.x1, box.y1, box.Width(), box.Height(), enabled ? 1.0f : 0.4f);
}

void LTwoImageButtonView::PaintCaption(LPaintContext& c)
{
    if (!caption[0])
        return;
    c.SelectFont(font);
    const float rect[4] = {bounds.x1, bounds.y1, bounds.x2, bounds.y2};
    const int f[4] = {1, 1, 0, 3};
    const LGuiColor& k = enabled ? textColour : disabledTextColour;
    c.DrawTextInRect(caption, rect, f, LGuiSolidBrush(LGuiColorAlpha{k.rgb, 255}));
}

void LTwoImageButtonView::Paint(LPaintContext& c)
{
    PaintBackground(c);
    PaintFirstImage(c);
    PaintCaption(c);
    PaintFocusCue(c);
}

void LSndTranscriptDlgIconButton::Paint(LPaintContext& c)
{
    PaintBackground(c);
    PaintFirstImage(c);
    PaintFocusCue(c);
}
