/*
 * Covers the main window with a softened picture, tip bubbles and a start button until a click
 * closes it. ShowHelpOverlay loads the picture, tests its shape against the window and gives it to
 * HelpOverlaySoftener; the overlay becomes visible only in the callback that returns the picture.
 * The buffer is moved into the softener and back, so the control has none in between. A click ends
 * in CloseOnMouse, OnDestroy posts closeMessage to the owner, and OnHelpOverlayClosed hands the
 * window to deferred deletion and brings up the start screen.
 */
#include "app/mainwindow/furniture/help_overlay.h"

#include "core/formats/rounding.h"

#include "app/mainwindow/furniture/main_dialog_furniture_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/guide/main_dialog_start_screen_facet.h"
#include "app/mainwindow/life/main_dialog_life_facet.h"
#include "app/mainwindow/transport/transport_calls.h"
#include "platform/ui/cursor.h"
#include "toolkit/paint/meters/logo_background.h"
#include "toolkit/window/base/delete_list_item.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cmath>

static_assert(IsListedPicture(kHelpOverlayPictureId), "the help picture is not in picture_table.inc");

// Each row holds the text, the place as fractions of the overlay's width and height, and the
// bubble's greatest width in character widths.
const HelpOverlayHint kHelpOverlayHints[kHelpOverlayHintCount] = {
    {"Click or press spacebar to play audio", 0.04f, 0.93f, 15},
    {"Click to start recording", 0.18f, 0.93f, 17},
    {"Click to open an audio file", 0.09f, 0.15f, 9},
    {"Click to save or export your project", 0.17f, 0.15f, 12},
    {"Click to paste from a selection or another audio file", 0.54f, 0.15f, 16},
    {"Click to bookmark current cursor position", 0.73f, 0.15f, 16},
    {"Click to edit volume or fade in/out", 0.89f, 0.15f, 12},
    {"After loading an audio file, click and drag here to select a region or right click for more options",
     0.59f, 0.65f, 27},
    {"Click here for tutorials", 0.15f, 0.40f, 18},
    {"Click here for quick start wizards", 0.15f, 0.64f, 18},
};

namespace {

constexpr int32_t kControlViewId = 2500;
constexpr double kSigmaRadius = 3.0;
constexpr double kSqrtTwoPi = 2.5066282746310002;
// Half of Phi(0), 0.39894 / 2. The middle pixel belongs to both halves of the symmetric curve, so
// one half counts it by half, here and as the 0.5 in the divisor of D[0].
constexpr double kHalfPhiZero = 0.19947114020071635;
constexpr double kFitRatio = 1.3;

double Phi(int i)
{
    return std::exp(-double(i) * i / 2) / kSqrtTwoPi;
}

} // namespace

// Approximates a bell curve by a sum of centred boxes of growing radius. With the constants above
// the result is two boxes, radii 2 and 3, with weights 64069 and 1466 of 65535, or 12813 and 209
// per pixel.
SofteningKernel ComputeSofteningKernel()
{
    SofteningKernel k;
    // Tries the most boxes first and stops at the first n whose neighbouring radii differ. At n =
    // 3 rounding up makes the last two radii 3 and 3; at n = 2, q is 1.73 and the radii are 2 and
    // 3.
    for (int n = 50; n >= 1 && k.n == 0; --n) {
        const double q = std::pow(kSigmaRadius, 1.0 / n);
        std::vector<int32_t> r(static_cast<size_t>(n));
        r[size_t(n - 1)] = int32_t(kSigmaRadius);
        for (int i = n - 2; i >= 0; --i)
            r[size_t(i)] = int32_t(std::ceil(kSigmaRadius / std::pow(q, n - 1 - i)));
        bool distinct = true;
        for (int i = 0; i + 1 < n; ++i)
            distinct = distinct && r[size_t(i)] != r[size_t(i + 1)];
        if (distinct) {
            k.n = n;
            k.radius = r;
        }
    }
    if (k.n == 0) {
        k.n = 1;
        k.radius = {int32_t(kSigmaRadius)};
    }
    const int n = k.n;
    std::vector<double> D(static_cast<size_t>(n));
    // D[i] is the curve's mean height over the pixels that box i adds to box i - 1: here 0.4954 /
    // 2.5 = 0.1982 for the first and Phi(3) / 1 = 0.0044 for the second.
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        if (i == 0) {
            for (int j = 1; j <= k.radius[0]; ++j)
                sum += Phi(j);
            D[0] = (sum + kHalfPhiZero) / (k.radius[0] + 0.5);
        } else {
            for (int j = k.radius[size_t(i - 1)] + 1; j <= k.radius[size_t(i)]; ++j)
                sum += Phi(j);
            D[size_t(i)] = sum / (k.radius[size_t(i)] - k.radius[size_t(i - 1)]);
        }
    }
    k.weight.resize(size_t(n));
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        // Larger boxes also cover the inner pixels, so a box carries only the drop to the next
        // height. The drops add up to D[0], which makes the weights sum to about 65535.
        const double e = i + 1 < n ? D[size_t(i)] - D[size_t(i + 1)] : D[size_t(i)];
        k.weight[size_t(i)] = int32_t(e / D[0] * 65535.0 + 0.5);
        total += k.weight[size_t(i)];
    }
    // Rounding each weight can push the sum past 65535; the excess comes off the largest, where it
    // changes the shape least.
    if (total >= 65536) {
        size_t largest = 0;
        for (size_t i = 0; i < k.weight.size(); ++i)
            if (k.weight[i] >= k.weight[largest])
                largest = i;
        k.weight[largest] -= int32_t(total - 65535);
    }
    // Division rounds down, so the boxes together stay within 65535: 5 * 12813 + 7 * 209 = 65528.
    for (int i = 0; i < n; ++i)
        k.perPixel.push_back(k.weight[size_t(i)] / (2 * k.radius[size_t(i)] + 1));
    return k;
}

NestedBoxKernel SofteningKernel::Boxes() const
{
    NestedBoxKernel boxes;
    for (size_t k = 0; k < size_t(std::max(n, 0)) && k < radius.size() && k < perPixel.size(); ++k) {
        boxes.radius.push_back(radius[k]);
        boxes.weight.push_back(uint32_t(std::max(perPixel[k], 0)));
    }
    return boxes;
}

LBoxFilterState SofteningKernel::State(double amount) const
{
    LBoxFilterState s = LBoxFilterState::FromKernel(Boxes());
    for (int k = 0; k < s.n && size_t(k) < weight.size(); ++k)
        s.W[k] = weight[size_t(k)];
    s.amount = amount;
    return s;
}

// The share of the filtered value in 256ths: 3 gives 128, and 6, the full strength, 256. The sign
// plays no part here.
int32_t SofteningBlendFactor(double amount)
{
    return int32_t(std::fabs(amount) * 256.0 / 6.0 + 0.5);
}

// Filters in place, rows first and then columns over the rows' result. False means a format other
// than BGRA32, no size, no pixels or a cancelled task; after a cancel the picture is left partly
// filtered.
bool SoftenImageBuffer(LImageBuffer& picture, LTaskContext* task, double amount)
{
    if (picture.format.pixelFormat != kPixelFormatBGRA32)
        return false;
    const int w = picture.format.width, h = picture.format.height;
    if (w <= 0 || h <= 0)
        return false;
    if (!picture.IsUsable() && !picture.Create(picture.format))
        return false;
    uint8_t* pixels = picture.PrepareAndGetPixels();
    if (!pixels)
        return false;
    LBoxFilterState state = ComputeSofteningKernel().State(amount);
    const bool sharpen = amount > 0;
    // From 6 on the filtered bytes are taken as they are, so a factor above 256 does not overshoot
    // in the mix.
    const bool whole = std::fabs(amount) >= 6;
    const int32_t f = SofteningBlendFactor(amount);
    const size_t stride = picture.format.rowStride;
    std::vector<uint8_t> line(size_t(std::max(w, h)) * 4), filtered(line.size());
    auto filterAndMix = [&](uint8_t* target, size_t count) {
        if (sharpen)
            state.Sharpen(target, filtered.data(), count);
        else
            state.Blur(target, filtered.data(), count);
        for (size_t i = 0; i < count * 4; ++i)
            target[i] = whole ? filtered[i] : uint8_t(target[i] + (int(filtered[i]) - int(target[i])) * f / 256);
    };
    auto stopped = [task](int line) { return task && line % 64 == 0 && task->IsCancelled(); };
    for (int y = 0; y < h; ++y) {
        if (stopped(y))
            return false;
        filterAndMix(pixels + size_t(y) * stride, size_t(w));
    }
    for (int x = 0; x < w; ++x) {
        if (stopped(x))
            return false;
        // A column's pixels lie a stride apart, so they are gathered into one run for the filter
        // and spread out again.
        for (int y = 0; y < h; ++y)
            std::copy_n(pixels + size_t(y) * stride + size_t(x) * 4, 4, line.data() + size_t(y) * 4);
        filterAndMix(line.data(), size_t(h));
        for (int y = 0; y < h; ++y)
            std::copy_n(line.data() + size_t(y) * 4, 4, pixels + size_t(y) * stride + size_t(x) * 4);
    }
    return true;
}

// The softening worker ------------------------------------------------------------

HelpOverlaySoftener::~HelpOverlaySoftener()
{
    // The notification goes before the thread, and the wait must finish before picture_ is
    // destroyed, since Run works on it.
    LThreadQueuedNotify::Destroy();
    StopAndWait();
}

void HelpOverlaySoftener::Begin(LImageBuffer& picture, std::function<void(LImageBuffer&)> done)
{
    picture_.MoveFrom(picture);
    done_ = std::move(done);
    // Both done_ and the notification have to exist before Start, as the worker may finish at
    // once.
    LThreadQueuedNotify::Create();
    Start(kThreadPriorityLow);
    // Running is cleared only after Run, so a worker that is not running
    // any more has set ran_ already.
    if (!IsRunning() && !ran_) {
        // No worker: soften here, as before.
        SoftenImageBuffer(picture_);
        OnNotify();
    }
}

void HelpOverlaySoftener::Run()
{
    ran_ = true;
    // A cancelled run posts nothing, so done does not get a half-filtered picture.
    if (SoftenImageBuffer(picture_, this))
        Post();
}

void HelpOverlaySoftener::OnNotify()
{
    if (auto done = std::move(done_))
        done(picture_);
}

bool HelpOverlayFits(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return false;
    // Compares shapes, not sizes. A 1600 x 900 picture, 1.78, fits windows from 1.37 to 2.31; a
    // 4:3 window, 1.33, is refused.
    const double a = double(pictureWidth) / pictureHeight, b = double(windowWidth) / windowHeight;
    return a / kFitRatio <= b && b <= a * kFitRatio;
}

double HelpBubbleScale(int windowWidth, int windowHeight, double charWidth, double charHeight)
{
    // Both limits must be exceeded: with characters of 8 x 16 pixels the bubbles grow from 1366 x
    // 935 on.
    return windowHeight > RoundAddHalfTruncate(58.4 * charHeight) &&
                   windowWidth > RoundAddHalfTruncate(170.6 * charWidth)
               ? 1.3
               : 1.0;
}

// For row 0, at 0.04 and 0.93, a 1010 x 610 overlay at (100, 50) gives (140, 617). The row must
// lie within the table; it is not tested.
void HelpBubblePoint(int row, int x, int y, int width, int height, int* outX, int* outY)
{
    const HelpOverlayHint& hint = kHelpOverlayHints[row];
    // In single precision, as the fractions are stored.
    *outX = x + int(float(width) * hint.x);
    *outY = y + int(float(height) * hint.y);
}

LRectangle GetStartedButtonRect(int w, int h, double cw, double ch)
{
    // With characters of 8 x 16 pixels a control under 480 in either direction gets the small
    // button. At 1000 x 600 the button is 464 x 96 and starts at (268, 252).
    const bool small = w < RoundAddHalfTruncate(60 * cw) || h < RoundAddHalfTruncate(30 * ch);
    const int bw = small ? RoundAddHalfTruncate(30 * cw) : RoundAddHalfTruncate(58 * cw);
    const int bh = small ? RoundAddHalfTruncate(2.25 * ch) : RoundAddHalfTruncate(6.0 * ch);
    LRectangle r;
    r.left = (w - bw) / 2;
    r.top = (h - bh) / 2;
    r.right = r.left + bw;
    r.bottom = r.top + bh;
    return r;
}

// The control ----------------------------------------------------------------------

KRGetStartedControl::~KRGetStartedControl()
{
    font = LGuiFont();
    image.Release();
    picture.Release();
    Detach();
}

// The image is made at the first paint with a usable picture and kept, so a picture replaced later
// would not show; softening therefore has to end before the window appears. Paint also sets `hot`,
// the rectangle the mouse handling tests.
void KRGetStartedControl::Paint(LPaintContext& c)
{
    const int w = int(c.area.width), h = int(c.area.height);
    const double cw = window ? window->charWidthPixels : 0, ch = window ? window->charHeightPixels : 0;
    // The picture fills the control, whatever its own size.
    if (image.IsEmpty() && picture.IsUsable())
        image.SetFromImageBuffer(picture, true);
    if (!image.IsEmpty())
        image.DrawStretched(c, 0, 0, w, h, 1.0f);
    // The same limits as in GetStartedButtonRect, so that text and button shrink together. The
    // font is made once, for the size at that paint.
    const bool small = w < RoundAddHalfTruncate(60 * cw) || h < RoundAddHalfTruncate(30 * ch);
    if (!fontMade && view) {
        LGuiFont::CreateVariant(&font, view.get(), nullptr, 2, 0, 0, 0,
                                float((small ? 1.5 : 2.5) * GetBackingScaleFactor(view.get())));
        fontMade = true;
    }
    hot = GetStartedButtonRect(w, h, cw, ch);
    const LGuiColorAlpha red{LRGBColor::FromBytes(197, 41, 46), 255};
    if (hover)
        c.FillGradient(LGuiColorAlpha{LRGBColor::FromBytes(242, 12, 12), 255}, red, false, hot.left, hot.top,
                       hot.Width(), hot.Height());
    else
        c.FillRect(LGuiSolidBrush(red), float(hot.left), float(hot.top), float(hot.Width()),
                   float(hot.Height()));
    const LGuiFont saved = c.font;
    if (font.font)
        c.font = font;
    c.textColour = LGuiColorAlpha{LRGBColor::FromBytes(255, 255, 255), 255};
    c.DrawText("Click to Get Started", 1, 1, 1, 1, true, float(hot.left + 2), float(hot.top + 2),
               float(hot.Width()), float(hot.Height()));
    c.font = saved;
}

void KRGetStartedControl::OnMouseMove(int x, int y)
{
    const bool inside = x >= hot.left && x < hot.right && y >= hot.top && y < hot.bottom;
    if (inside == hover)
        return;
    hover = inside;
    platform::Cursor::Set(inside ? platform::Cursor::Kind::PointingHand : platform::Cursor::Kind::Arrow);
    ++buttonRedraws;
    InvalidateRect(hot.left, hot.top, hot.Width(), hot.Height());
}

void KRGetStartedControl::OnMouseLeave()
{
    OnMouseMove(-1, -1);
}

// The position is not compared with `hot`: a release anywhere on the control counts as the click.
void KRGetStartedControl::OnLButtonUp(int, int)
{
    if (window && window->view)
        SendInterWinMessage(window->view.get(), kGetStartedClickMessage, 0, 0);
}

// The window -------------------------------------------------------------------------

LHelpOverlayWindow::~LHelpOverlayWindow()
{
    // First, because the worker's callback holds `this` and writes into control.
    softener.reset();
    control.Detach();
    bubbles.clear();
    LMouseHandler::Detach();
    if (registered)
        UnregisterWindowEventHandler(this);
}

bool LHelpOverlayWindow::LoadPicture()
{
    char name[16];
    std::snprintf(name, sizeof name, "%d", kHelpOverlayPictureId);
    if (!LoadResourceImageBuffer(name, control.picture))
        return false;
    return control.picture.format.width > 0 && control.picture.format.height > 0;
}

void LHelpOverlayWindow::SoftenPicture(std::function<void()> ready)
{
    softener = std::make_unique<HelpOverlaySoftener>();
    softener->Begin(control.picture, [this, ready = std::move(ready)](LImageBuffer& softened) {
        // Put back before ready runs, since ready shows the window and the first paint takes its
        // image from here.
        control.picture.MoveFrom(softened);
        if (ready)
            ready();
    });
}

void LHelpOverlayWindow::Create()
{
    LMouseHandler::Attach(this);
    AddPaintControlHost(this, kControlViewId);
    SetRect(overlayX, overlayY, overlayWidth, overlayHeight, false);
    MoveControl(this, kControlViewId, 0, 0, overlayWidth, overlayHeight);
    control.Attach(this, kControlViewId);
    if (!registered) {
        RegisterWindowEventHandler(this, this);
        registered = true;
    }
}

void LHelpOverlayWindow::OnReady()
{
    PlaceHints();
}

void LHelpOverlayWindow::PlaceHints()
{
    // Runs more than once for a window: bubbles already made are kept and just set and moved anew.
    bubbles.resize(size_t(std::max(hintCount, 0)));
    const double cw = charWidthPixels, ch = charHeightPixels;
    const double s = HelpBubbleScale(overlayWidth, overlayHeight, cw, ch);
    const double backing = LWindow::view ? GetBackingScaleFactor(LWindow::view.get()) : 1.0;
    for (int i = 0; i < hintCount; ++i) {
        if (!bubbles[size_t(i)])
            bubbles[size_t(i)] = std::make_unique<LBubbleTipObject>(true);
        LCocoaTooltipImpl* tip = bubbles[size_t(i)]->tip.get();
        if (!tip)
            continue;
        // Character sizes are in pixels and the tip takes points, hence the division: 15
        // characters of 16 pixels at scale 1.0 and backing 2 give 120 points.
        tip->setMaxWidthPts(float(RoundAddHalfTruncate(hints[i].width * cw) * s / backing));
        tip->setFontSizePts(float(RoundAddHalfTruncate(ch * s) / backing));
        tip->setText(hints[i].text);
        tip->setParentWindow(nsWindow.get());
        int px = 0, py = 0;
        HelpBubblePoint(i, overlayX, overlayY, overlayWidth, overlayHeight, &px, &py);
        tip->moveToScreenPixel(px, py);
        tip->show();
    }
}

void LHelpOverlayWindow::OnDestroy()
{
    for (auto& bubble : bubbles)
        if (bubble)
            bubble->Hide();
    // Posted, so the owner deals with the closing after OnDestroy has returned.
    if (owner && owner->LWindow::view)
        PostCommandToViewWindow(owner->LWindow::view.get(), closeMessage, 0, 0);
}

void LHelpOverlayWindow::OnMessage(int32_t id, int64_t, int64_t)
{
    if (id == kGetStartedClickMessage)
        CloseOnMouse();
}

bool LHelpOverlayWindow::OnLButtonUp(int, int)
{
    CloseOnMouse();
    return true;
}

void LHelpOverlayWindow::CloseOnMouse()
{
    // Further clicks while the close is under way do nothing.
    if (closeRequested || !IsAlive())
        return;
    closeRequested = true;
    Close();
}

// The main window's side -----------------------------------------------------------

bool MainDialogFurnitureFacet::ShowHelpOverlay(int width, int height, int x, int y)
{
    auto overlay = std::make_unique<LHelpOverlayWindow>();
    if (!overlay->LoadPicture())
        return false;
    overlay->overlayWidth = width;
    overlay->overlayHeight = height;
    overlay->overlayX = x;
    overlay->overlayY = y;
    overlay->owner = &window_;
    overlay->charWidthPixels = window_.charWidthPixels;
    overlay->charHeightPixels = window_.charHeightPixels;
    overlay->charWidthPoints = window_.charWidthPoints;
    overlay->charHeightPoints = window_.charHeightPoints;
    helpOverlay = std::move(overlay); // an older one goes
    const LImageBuffer& picture = helpOverlay->control.picture;
    if (!HelpOverlayFits(picture.format.width, picture.format.height, width, height) || !window_.view) {
        helpOverlay.reset();
        return false;
    }
    // Softened off the main thread; the overlay shows when the picture is
    // back and is held meanwhile, so no start screen comes up under it.
    helpOverlay->SoftenPicture([this, x, y, width, height] {
        if (!helpOverlay)
            return;
        if (!window_.view || !helpOverlay->ShowBorderless(&window_, x, y, width, height, true)) {
            // Not from inside the softener's own call.
            facets_.save.DeferDeletion(
                new LWindowDeleteChildSafeListItem<LWindow>(std::unique_ptr<LWindow>(helpOverlay.release())));
            // Cleared before the start screen is asked for, since a held overlay keeps it down.
            facets_.life.helpOverlayHeld = false;
            facets_.startScreen.ShowStartScreen();
            return;
        }
        // The bubbles show only over a visible window: placed again now that it is.
        helpOverlay->PlaceHints();
        // Drawn now that it is mapped with its picture: a mapped overlay that
        // shows nothing would take the next press unseen.
        helpOverlay->control.InvalidateRect(0, 0, width, height);
    });
    // True means the overlay is on its way, not that it is visible. The pointer is null here when
    // softening ran inside the call and showing failed.
    return helpOverlay != nullptr;
}

void MainDialogFurnitureFacet::OnHelpOverlayClosed()
{
    if (helpOverlay)
        facets_.save.DeferDeletion(
            new LWindowDeleteChildSafeListItem<LWindow>(std::unique_ptr<LWindow>(helpOverlay.release())));
    facets_.life.helpOverlayHeld = false;
    facets_.startScreen.ShowStartScreen();
    facets_.transport.CallTransport(MainDialogTransportCalls::TransportCall::kStartRecordStandby, 0);
}
