/*
 * Attaches a small state record to a dark control and supplies the helpers that its drawing relies
 * on. Binding walks up the superviews to find the toolkit window and stores it in the record;
 * mouse handling and drawing later fetch the record with the same key. Before drawing, the walk is
 * repeated to confirm that the control still belongs to that window. The other functions turn
 * points into device pixels and compute colours and the appearance without touching the record.
 */
#include "toolkit/controls/dark/dark_records.h"

#include "core/settings/system_info.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/gui_image.h"

#include <cmath>
#include <cstring>

namespace {
// A plain int without locking, so the count is exact only while records are made and destroyed on
// one thread.
int gLiveRecords = 0;
} // namespace

LDarkStateRecord::LDarkStateRecord(platform::View* control, LWindow* parent) : view(control), window(parent)
{
    ++gLiveRecords;
}

LDarkStateRecord::~LDarkStateRecord()
{
    --gLiveRecords;
}

int LDarkStateRecord::Live()
{
    return gLiveRecords;
}

LDarkStateRecord* DarkStateRecord(const platform::View* control, const void* key)
{
    return control ? static_cast<LDarkStateRecord*>(control->AssociatedObject(key)) : nullptr;
}

LDarkStateRecord* BindDarkStateRecord(platform::View* control, const void* key)
{
    auto record = platform::MakeRef<LDarkStateRecord>(control, FindParentWindow(control));
    // The association keeps the record alive once the local reference goes, so the returned
    // pointer is valid until the record is unbound or replaced.
    control->SetAssociatedObject(key, record.get());
    return record.get();
}

void UnbindDarkStateRecord(platform::View* control, const void* key)
{
    if (control && control->HasAssociation(key))
        control->RemoveAssociation(key);
}

LWindow* FindParentWindow(const platform::View* control)
{
    for (const platform::View* v = control; v; v = v->Superview())
        if (LWindow* w = GetBoundWindow(v))
            return w;
    return nullptr;
}

LWindow* DarkRecordWindow(const LDarkStateRecord* record)
{
    // The stored window pointer is only compared here, not followed, until the walk has found the
    // same window again. A control moved to another window gets null.
    if (!record || !record->window || FindParentWindow(record->view) != record->window)
        return nullptr;
    return record->window->view ? record->window : nullptr;
}

bool DarkControlEnabled(const platform::View* control)
{
    return !control->AnswersEnabled() || control->IsEnabled();
}

double DarkBackingScale(const platform::View* control)
{
    return GetBackingScaleFactor(control);
}

LFontSpec DarkControlFont(const platform::View* control, double pointSize)
{
    LFontSpec spec;
    double points = pointSize > 0 ? pointSize : platform::SystemFontSize();
    spec.size = float(points * DarkBackingScale(control));
    spec.sizeUnit = kFontSizePixels;
    return spec;
}

void DarkThemeDrawImage(platform::Canvas& ctx, const LGuiImage* image, const LRectangle& rect, double opacity)
{
    if (!image || image->IsEmpty() || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    ctx.DrawImage(*image->Image(),
                  {double(rect.left), double(rect.top), double(rect.right - rect.left), double(rect.bottom - rect.top)},
                  {}, opacity, platform::CompositeOp::SourceOver, true);
}

void DarkThemeHueColumn(int column, int width, uint8_t rgb[3])
{
    double t = width > 0 ? double(column) / width : 0;
    // Taking the fraction wraps column == width back to red. Column 50 of 300 gives h6 = 1, so red
    // and green are both full and the colour is yellow. A width of 0 gives red.
    double h6 = (t - std::floor(t)) * 6;
    double r, g, b;
    if (h6 < 2) {
        r = std::min(2 - h6, 1.0);
        g = std::min(h6, 1.0);
        b = 0;
    } else if (h6 < 4) {
        r = 0;
        g = std::min(4 - h6, 1.0);
        b = std::min(h6 - 2, 1.0);
    } else {
        r = std::min(h6 - 4, 1.0);
        g = 0;
        b = std::min(6 - h6, 1.0);
    }
    rgb[0] = uint8_t(int(r * 255 + 0.5) & 0xFF);
    rgb[1] = uint8_t(int(g * 255 + 0.5) & 0xFF);
    rgb[2] = uint8_t(int(b * 255 + 0.5) & 0xFF);
}

platform::Appearance DarkThemeAppearance(bool on)
{
    if (!on)
        return platform::Appearance::Light;
    uint8_t major = 0, minor = 0, patch = 0;
    GetSystemVersion(&major, &minor, &patch);
    // Major versions above 10 pass whatever their minor number.
    if (major > 10 || (major == 10 && minor >= 14))
        return platform::Appearance::Dark;
    if (major == 10 && minor >= 10)
        return platform::Appearance::VibrantDark;
    return platform::Appearance::Light;
}
