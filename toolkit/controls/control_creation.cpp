// Creation of the passive native controls at a rectangle: static texts,
// progress bars and image controls.

#include "platform/ui/controls.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/gui_image.h"

#include <cstdio>

using namespace controls_detail;

// Builds passive native controls, tags each with its id and hands it to AddToWindow; without a
// window or its view nothing is created. Static texts and progress bars take their rectangle in
// points and snap it to backing pixels, while image controls take window pixels and divide by the
// scale. At scale 2 an x of 100 stays 100 points for a text but becomes 50 points for an image.
void LTextStatic::CreateAt(LWindow* window, int32_t id, const char* text, const LTextStaticStyle& style,
                           int x, int y, int width, int height)
{
    if (!window || !window->view)
        return;
    auto label = platform::MakeRef<LCocoaTextStaticImpl>(
        AlignToBacking({double(x), double(y), double(width), double(height)}, Scale(window)));
    label->text = text ? text : "";
    label->SetTag(id);
    // A value outside 0 to 2 keeps the label's own default alignment.
    if (style.alignment >= 0 && style.alignment <= 2)
        label->alignment = style.alignment;
    if (style.truncation == 1 || style.truncation == 2)
        label->truncation = style.truncation;
    // The colour call below gets the window and the id, not the label, so the label must be tagged
    // and added first.
    AddToWindow(window, label.get());
    LGuiColor background;
    GetDarkBackgroundColour(&background);
    SetStaticTextDarkColours(window, id, {LRGBColor::FromBytes(255, 255, 255)},
                             LGuiSolidBrush(LGuiColorAlpha{background.rgb, 255}));
}

void LProgressBar::CreateAt(LWindow* window, int32_t id, int x, int y, int width)
{
    if (!window || !window->view)
        return;
    auto bar = platform::MakeRef<platform::ProgressIndicator>(
        AlignToBacking({double(x), double(y), double(width), 16.0}, Scale(window)));
    bar->maxValue = 100;
    bar->SetTag(id);
    AddToWindow(window, bar.get());
}

void LImageControl::CreateAt(LWindow* window, int32_t id, int x, int y, int width, int height)
{
    if (!window || !window->view)
        return;
    double s = Scale(window);
    // y is still in pixels here, so the toolbar's height comes off before the division by the
    // scale.
    if (window->isTopLevel)
        y -= GetToolbarHeight(window->view.get());
    auto image = platform::MakeRef<platform::ImageView>(platform::Rect{x / s, y / s, width / s, height / s});
    image->SetTag(id);
    AddToWindow(window, image.get());
}
