/*
 * Shows a step-by-step guide as a scrolling column of panels, one per step, under a heading and
 * above Restart and Finish buttons. The steps and their active flags live in the bar's task; a
 * panel keeps only its step's id and place and looks the step up again whenever it draws or
 * measures. LoadTask builds the panels, OnLayout stacks them, and RefreshItems brings their look
 * in line after SetStep, MarkStep or FinishSteps changed the flags, since those three touch data
 * only. A press on a panel's button goes to the bar as a message, and the bar passes it on to its
 * own target with the guide's id added. Layout works in backing pixels, so fixed sizes are
 * multiplied by the view's scale first.
 */
#include "editor/furniture/assistant/assistant_bar.h"

#include "core/formats/rounding.h"
#include "core/settings/feature_flags.h"
#include "platform/ui/controls.h"
#include "platform/ui/scroll_view.h"
#include "toolkit/controls/button.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace {

std::atomic<int> gTipFeature{-1}; // -1: not asked yet

// Cuts toward zero: 26 * 1.25 = 32.5 gives 32. Sizes derived from the character cell go through
// RoundAddHalfTruncate instead, so the two must not be swapped when matching an existing size.
int Trunc(double v)
{
    return int(std::trunc(v));
}

// Falls back to 1 without a view, so layout arithmetic still works on a bar that has no window.
double ScaleOf(const LWindow* window)
{
    return window && window->view ? GetBackingScaleFactor(window->view.get()) : 1.0;
}

LGuiSolidBrush Brush(LRGBColor c)
{
    return LGuiSolidBrush(LGuiColorAlpha{c, 255});
}

// A one-pixel outline inside (0, 0, w, h), as four whole-pixel strips.
void Outline(LPaintContext& pc, LRGBColor c, int w, int h)
{
    // An empty area would put the bottom and right strips at -1. At a width or height of 1
    // opposite strips simply coincide.
    if (w < 1 || h < 1)
        return;
    const LGuiSolidBrush brush = Brush(c);
    pc.FillRect(brush, 0, 0, float(w), 1);
    pc.FillRect(brush, 0, float(h - 1), float(w), 1);
    pc.FillRect(brush, 0, 0, 1, float(h));
    pc.FillRect(brush, float(w - 1), 0, 1, float(h));
}

// The label's font changed by the variant (bold 2 on, 0 kept; the size times the factor).
void ApplyFont(LWindow* window, int32_t id, int bold, float factor)
{
    // A missing window, a missing control and a control that is no text label all end as null
    // here, so callers need not check that the label exists.
    auto* label = window && window->view
                      ? dynamic_cast<platform::TextLabel*>(LControl::Find(window->view.get(), id))
                      : nullptr;
    if (!label)
        return;
    LGuiFont font;
    LGuiFont::CreateVariant(&font, label, nullptr, bold, 0, 0, 0, factor);
    if (!font.font)
        return;
    // The label keeps its own weight and size fields, so the variant's values are copied into it
    // and the control is then told that it changed.
    label->bold = font.font->Bold();
    label->pointSize = font.font->PointSize();
    platform::ControlChanged(label);
}

// The size text has to be measured with to match what the label draws. A label that is absent or
// has no size yet counts as having the system size.
double LabelPointSize(LWindow* window, int32_t id)
{
    auto* label = window && window->view
                      ? dynamic_cast<platform::TextLabel*>(LControl::Find(window->view.get(), id))
                      : nullptr;
    return label && label->pointSize > 0 ? label->pointSize : platform::SystemFontSize();
}

// A host view behind every other control of the window, painted by its owner.
template <class Owner> class BackgroundControl : public LPaintControl
{
public:
    // The owner pointer is not owned. The control sits in the owner's own paint record, so it goes
    // away together with the owner.
    explicit BackgroundControl(Owner* owner) : owner_(owner) {}
    void Paint(LPaintContext& context) override { owner_->PaintBackground(context); }

private:
    Owner* owner_;
};

// One painter serves several buttons of the same window; the id passed to PaintButton tells the
// owner which face to draw.
template <class Owner> class ButtonPainter : public LCoolButtonContainer
{
public:
    explicit ButtonPainter(Owner* owner) : owner_(owner) {}
    void PaintButton(LPaintContext& context, int id) override { owner_->PaintButton(context, id); }

private:
    Owner* owner_;
};

// The host first, then the control bound to it; below the other controls.
void AddBackground(LWindow* window, int32_t id, LPaintControl& control)
{
    AddPaintControlHost(window, id);
    platform::View* host = LControl::Find(window->view.get(), id);
    // Nothing is bound when the host was not created, and PlaceBackground then finds no host and
    // does nothing either.
    if (!host)
        return;
    // The host covers the whole window, so it must let the mouse through to what lies around and
    // above it.
    if (auto* impl = dynamic_cast<LCocoaPaintControlImpl*>(host))
        impl->SetIgnoresMouseEvents(true);
    control.dimWhenDisabled = false;
    control.Attach(window, id);
    // Adding a view that is already in the tree moves it, which can drop the tree's reference to
    // it. This extra reference keeps the host alive during the move to the bottom.
    platform::Ref<platform::View> keep(host);
    window->view->AddSubview(keep.get(), platform::View::Place::Below);
}

void PlaceBackground(LWindow* window, int32_t id, LPaintControl& control, int width, int height)
{
    platform::View* host = window && window->view ? LControl::Find(window->view.get(), id) : nullptr;
    if (!host)
        return;
    window->PlaceSubview(host, 0, 0, width, height);
    // The control's stored size follows the host only when told, so this has to come after
    // PlaceSubview and before the redraw.
    control.UpdateSizeFromView();
    host->SetNeedsDisplay();
}

// The face of a flat button: fill, outline, the picture at the left
// (centred vertically), the caption after it.
void DrawFlatButton(LPaintContext& pc, LRGBColor fill, LRGBColor border, LRGBColor text,
                    const LGuiImage* image, const std::string& caption, int textLeft, bool centred,
                    const LGuiFont& font)
{
    int w = 0, h = 0;
    pc.GetPixelSize(&w, &h);
    pc.FillRect(Brush(fill), 0, 0, float(w), float(h));
    Outline(pc, border, w, h);
    if (image && !image->IsEmpty()) {
        const platform::Size size = image->GetSize();
        // The picture's size is multiplied by the backing scale to get pixels: 16 by 16 at scale 2
        // is drawn 32 by 32, and in a button 40 high it starts at (40 - 32) / 2 = 4.
        const double s = pc.view.backingScale > 1 ? pc.view.backingScale : 1.0;
        const int iw = int(size.width * s), ih = int(size.height * s);
        image->DrawStretched(pc, centred ? (w - iw) / 2 : 1, (h - ih) / 2, iw, ih, 1.0f);
    }
    if (!caption.empty()) {
        if (font.font)
            pc.font = font;
        pc.textColour = LGuiColorAlpha{text, 255};
        // A centred caption gets the full width and ignores the picture; otherwise it starts at
        // textLeft. The width passed below is at least 1, even when the button is narrower than
        // textLeft.
        const int left = centred ? 0 : textLeft;
        pc.DrawText(caption.c_str(), centred ? 1 : 0, 1, 0, 3, true, float(left), 0,
                    float(std::max(1, w - left)), float(h));
    }
}

} // namespace

// What one panel needs for drawing: its background, the painter shared by its two buttons, the
// fonts and the picture. Buttons hold a pointer to the painter, so it must be detached from them
// before this record is freed.
struct LAssistantItemPaint
{
    explicit LAssistantItemPaint(LAssistantBarItem* item) : background(item), buttons(item)
    {
        buttons.window = item;
    }
    BackgroundControl<LAssistantBarItem> background;
    ButtonPainter<LAssistantBarItem> buttons;
    LGuiFont regular, bold, small;
    LGuiImage buttonImage;
};

// The bar's counterpart of the panel's record, with the same rule: the close and Finish buttons
// point at the painter in here.
struct LAssistantBarPaint
{
    explicit LAssistantBarPaint(LAssistantBar* bar) : background(bar), buttons(bar) { buttons.window = bar; }
    BackgroundControl<LAssistantBar> background;
    ButtonPainter<LAssistantBar> buttons;
    LGuiFont bold, regular;
    LGuiImage closeImage;
};

// Band and background have the same colour in both states, so the title band does not stand out in
// this set. The idle button fill also equals the active background, which leaves the white border
// to mark the button until it is hovered.
LAssistantItemColours MainWindowAssistantColours()
{
    const auto c = LRGBColor::FromBytes;
    LAssistantItemColours set;
    set.normalBackground = c(39, 39, 46);
    set.normalBorder = c(91, 94, 103);
    set.activeBorder = c(255, 255, 255);
    set.buttonBorder = c(255, 255, 255);
    set.buttonFill = c(96, 105, 138);
    set.buttonFillHover = c(70, 135, 255);
    set.normalBand = c(39, 39, 46);
    set.activeBand = c(96, 105, 138);
    set.activeBackground = c(96, 105, 138);
    set.activeText = c(255, 255, 255);
    set.normalText = c(122, 122, 122);
    return set;
}

bool LAssistantTask::HasActionFlag(uint32_t flag) const
{
    for (const KRAssistantTaskActionFlag& node : actionFlags)
        if (node.action == flag)
            return true;
    return false;
}

// Asks for the feature once and keeps the answer as 0 or 1. A later change of the variant is not
// seen until the reset below. Two threads arriving together may both ask, and each then stores its
// own answer.
bool IsAssistantTipFeatureOn()
{
    int known = gTipFeature.load();
    if (known < 0) {
        known = IsFeatureVariantOn("QT0d") ? 1 : 0;
        gTipFeature.store(known);
    }
    return known == 1;
}

void ResetAssistantTipFeatureForTesting()
{
    gTipFeature.store(-1);
}

// The colours are copied from the bar here, so changing the bar's set later does not reach panels
// that already exist. remainingSteps counts this step and those after it.
LAssistantBarItem::LAssistantBarItem(LAssistantBar* bar, uint32_t stepId, int32_t remainingSteps)
    : bar(bar), stepId(stepId), remainingSteps(remainingSteps)
{
    if (bar)
        colours = bar->itemColours;
}

// Defined here because the paint record is complete only in this file, and the unique_ptr needs
// the full type to delete it.
LAssistantBarItem::~LAssistantBarItem() = default;

// The place is the step count less remainingSteps: in a guide of 5, the panel with 4 remaining
// finds index 1. If the task was replaced and the place is out of range or holds another id, the
// result is null, so callers must check it.
const LAssistantStep* LAssistantBarItem::Step() const
{
    if (!bar)
        return nullptr;
    // By place, not id: a guide may use one step id twice.
    const auto& steps = bar->assistant.Task().steps;
    const int64_t index = int64_t(steps.size()) - remainingSteps;
    if (index < 0 || index >= int64_t(steps.size()) || steps[size_t(index)].id != stepId)
        return nullptr;
    return &steps[size_t(index)];
}

// Counts from 1: with 5 steps and 4 remaining it is 5 - 4 + 1 = 2. It does not check that the step
// still matches.
int32_t LAssistantBarItem::Number() const
{
    const int64_t count = bar ? int64_t(bar->assistant.Task().steps.size()) : 0;
    return int32_t(count - remainingSteps + 1);
}

std::string LAssistantBarItem::TitleLine() const
{
    const LAssistantStep* step = Step();
    // Titles that do not fit are cut at 299 bytes, the "Step" prefix included.
    char line[300];
    std::snprintf(line, sizeof line, "Step %d.   %s", Number(), step ? step->title.c_str() : "");
    return line;
}

// Needs the view to be there already. The paint record comes first because the background and the
// buttons are bound to objects inside it; both labels start empty and Refresh fills them at the
// end.
void LAssistantBarItem::Create()
{
    paint = std::make_unique<LAssistantItemPaint>(this);
    AddBackground(this, kBackgroundId, paint->background);
    LTextStaticStyle style;
    style.truncation = 2;
    LTextStatic::CreateAt(this, kTitleId, "", style, 8, 4, kWidth - 16, 18);
    // The step's id doubles as the control id of the instruction label, so it must differ from the
    // panel's fixed control ids. Equal step ids in two panels do not clash, as each panel searches
    // its own view.
    LTextStatic::CreateAt(this, int32_t(stepId), "", LTextStaticStyle{}, 8, 24, kWidth - 16, kHeight - 28);
    // Regular, bold at 1.1 times and regular at 0.8 times the system size.
    if (platform::View* title = view ? LControl::Find(view.get(), kTitleId) : nullptr) {
        LGuiFont::CreateVariant(&paint->regular, title, nullptr, 0, 0, 0, 0, 1.0f);
        LGuiFont::CreateVariant(&paint->bold, title, nullptr, 2, 0, 0, 0, 1.1f);
        LGuiFont::CreateVariant(&paint->small, title, nullptr, 0, 0, 0, 0, 0.8f);
    }
    ApplyFont(this, kTitleId, 2, 1.1f);
    const LAssistantStep* step = Step();
    const double s = ScaleOf(this);
    if (step && step->HasButton()) {
        LButton::CreateCoolButton(this, kActionId, step->actionCaption.c_str());
        LButton::SetCustomDraw(this, kActionId, &paint->buttons);
    }
    // The link and the tip share one control id, so a step has at most one of them and the link
    // wins. A step with neither has no such control, which is why the other methods look it up
    // before using it.
    if (step && step->HasLink()) {
        LButton::CreateCoolTextButton(this, kLinkId, step->showMeCaption.c_str());
        LButton::SetCustomDraw(this, kLinkId, &paint->buttons);
        paint->buttonImage.LoadResourceById(pictures::kAssistantLink, Trunc(16 * s), Trunc(16 * s));
    } else if (step && step->HasTip() && step->TipEnabled()) {
        LButton::CreatePushButtonAt(this, kLinkId, "Show Tip", kWidth - 108, kHeight - 24, 100, 21);
    }
    // The action button draws the same picture, so a step without a link still has to load it.
    if (step && step->HasButton() && paint->buttonImage.IsEmpty())
        paint->buttonImage.LoadResourceById(pictures::kAssistantLink, Trunc(16 * s), Trunc(16 * s));
    // Set before Refresh, because the text colours follow this stored state and not the step
    // itself.
    activeShown = step && step->active;
    Refresh();
}

void LAssistantBarItem::OnDestroy()
{
    // The buttons may outlive the item in the view tree for a moment.
    LButton::SetCustomDraw(this, kActionId, nullptr);
    LButton::SetCustomDraw(this, kLinkId, nullptr);
    LEmbeddedWindow::OnDestroy();
}

void LAssistantBarItem::Refresh()
{
    if (!view)
        return;
    // When the step is no longer found, both texts are cleared and the buttons hidden, so the
    // panel never shows another step's text.
    const LAssistantStep* step = Step();
    LTextStatic::SetText(this, kTitleId, step ? TitleLine().c_str() : "");
    LTextStatic::SetText(this, int32_t(stepId), step ? step->instruction.c_str() : "");
    ApplyTextColours();
    UpdateControls();
}

void LAssistantBarItem::ApplyTextColours()
{
    if (!view)
        return;
    const bool active = activeShown;
    const LGuiColor text{active ? colours.activeText : colours.normalText};
    const LGuiColorAlpha band{active ? colours.activeBand : colours.normalBand, 255};
    const LGuiColorAlpha fill{active ? colours.activeBackground : colours.normalBackground, 255};
    LTextStatic::SetTextColor(view.get(), kTitleId, text);
    LTextStatic::SetTextColor(view.get(), int32_t(stepId), text);
    // The labels paint their own backgrounds, so these must be the same colours that
    // PaintBackground uses beneath them, or the labels would show as boxes.
    LTextStatic::SetBackground(view.get(), kTitleId, &band);
    LTextStatic::SetBackground(view.get(), int32_t(stepId), &fill);
}

// Buttons are visible only while their step is active. A null step makes active false, so the
// short-circuit keeps the step from being dereferenced.
void LAssistantBarItem::UpdateControls()
{
    if (!view)
        return;
    const LAssistantStep* step = Step();
    const bool active = step && step->active;
    if (platform::View* link = LControl::Find(view.get(), kLinkId))
        LControl::ShowView(link, active && (step->HasLink() || (step->HasTip() && step->TipEnabled())));
    if (platform::View* action = LControl::Find(view.get(), kActionId))
        LControl::ShowView(action, active && step->HasButton());
}

// Cheap to call often: layout and RefreshItems call it on every panel, and it stops when the
// active flag has not changed since the last look.
void LAssistantBarItem::UpdateActiveLook()
{
    const LAssistantStep* step = Step();
    const bool active = step && step->active;
    if (active == activeShown)
        return;
    // Stored before the repaint, as both ApplyTextColours and PaintBackground read it.
    activeShown = active;
    ApplyTextColours();
    if (view)
        view->SetNeedsDisplay();
    if (paint)
        paint->background.Redraw();
    UpdateControls();
}

int LAssistantBarItem::Margin() const
{
    return Trunc(10 * ScaleOf(this));
}

int LAssistantBarItem::BandHeight() const
{
    return Trunc(26 * ScaleOf(this));
}

// Zero for a step without a button row, so the panel ends sooner. With a character height of 16
// the row is 1.23 * 16 = 19.68, rounded to 20.
int LAssistantBarItem::RowHeight() const
{
    const LAssistantStep* step = Step();
    return step && step->HasButtonRow() ? RoundAddHalfTruncate(1.23 * charHeightPixels) : 0;
}

int LAssistantBarItem::DescriptionHeight(int width) const
{
    const LAssistantStep* step = Step();
    if (!step)
        return 0;
    auto* self = const_cast<LAssistantBarItem*>(this);
    // The text is measured at the width LayoutItem gives the label, the panel less a margin on
    // each side. If the two differed, lines would wrap differently and the text could be cut off.
    return MeasureWrappedTextHeight(self, LabelPointSize(self, int32_t(stepId)), step->instruction.c_str(),
                                    std::max(1, width - 2 * Margin()));
}

// Must leave room for everything LayoutItem places. At scale 1 with a 30 pixel text and a 20 pixel
// row it gives 30 + 40 + 40 + 20 = 130; the row starts at 96 and ends at 116, leaving 14 below it.
int LAssistantBarItem::HeightForWidth(int width) const
{
    return DescriptionHeight(width) + Trunc(40 * ScaleOf(this)) + 4 * Margin() + RowHeight();
}

void LAssistantBarItem::LayoutItem(int width)
{
    if (!view)
        return;
    const int m = Margin(), band = BandHeight();
    const int inner = std::max(1, width - 2 * m);
    const int d = DescriptionHeight(width);
    MoveControl(this, kTitleId, m, m, inner, band);
    MoveControl(this, int32_t(stepId), m, 2 * m + band, inner, std::max(1, d));
    // Three margins lie around title and text and a fourth adds to the gap above the row. At scale
    // 1 with a text of 30: the title is at 10, the text at 46 to 76, the row at 40 + 26 + 30 = 96.
    const int rowY = 4 * m + band + d;
    const int rowH = std::max(1, RoundAddHalfTruncate(1.23 * charHeightPixels));
    // The row is filled from the right. In a panel 300 wide with margin 10, a link 90 wide goes to
    // x = 200, and right becomes 190 for the action button. Without a link the action button takes
    // the right edge.
    int right = width - m;
    if (LControl::Find(view.get(), kLinkId)) {
        const LAssistantStep* step = Step();
        int w = LButton::GetIdealWidth(this, kLinkId);
        // The ideal width covers the caption only as far as the button knows it; a link also gets
        // room for the picture that PaintButton draws beside it.
        if (step && step->HasLink())
            w += m + RoundAddHalfTruncate(1.8 * charWidthPixels);
        MoveControl(this, kLinkId, right - w, rowY, w, rowH);
        right -= w + m;
    }
    if (LControl::Find(view.get(), kActionId)) {
        const int w = LButton::GetIdealWidth(this, kActionId);
        MoveControl(this, kActionId, right - w, rowY, w, rowH);
        // Shown again when it was hidden: the step decides.
        UpdateControls();
    }
}

void LAssistantBarItem::OnLayout(int x, int y, int width, int height)
{
    LEmbeddedWindow::OnLayout(x, y, width, height);
    LayoutItem(width);
    if (paint)
        PlaceBackground(this, kBackgroundId, paint->background, width, height);
}

void LAssistantBarItem::PaintBackground(LPaintContext& pc)
{
    int w = 0, h = 0;
    pc.GetPixelSize(&w, &h);
    const bool active = activeShown;
    pc.FillRect(Brush(active ? colours.activeBackground : colours.normalBackground), 0, 0, float(w),
                float(h));
    // Painted over the fill and before the outline, so the border stays whole. The band reaches
    // down to the title label's lower edge, margin plus band height.
    pc.FillRect(Brush(active ? colours.activeBand : colours.normalBand), 0, 0, float(w),
                float(Margin() + BandHeight()));
    Outline(pc, active ? colours.activeBorder : colours.normalBorder, w, h);
}

bool LAssistantBarItem::IsButtonHovered(int id)
{
    return paint && LButton::IsMouseInside(&paint->buttons, id);
}

void LAssistantBarItem::PaintButton(LPaintContext& pc, int id)
{
    const LAssistantStep* step = Step();
    if (!step || !paint)
        return;
    const std::string& caption = id == kActionId ? step->actionCaption : step->showMeCaption;
    const LRGBColor fill = IsButtonHovered(id) ? colours.buttonFillHover : colours.buttonFill;
    // The caption starts after the picture's column: the 1 matches the picture's left offset and 5
    // is the gap. With a character width of 7 that is 1 + 13 + 5 = 19.
    DrawFlatButton(pc, fill, colours.buttonBorder, colours.activeText, &paint->buttonImage, caption,
                   1 + RoundAddHalfTruncate(1.8 * charWidthPixels) + 5, false, paint->regular);
}

void LAssistantBarItem::OnCommand(int command, int extra)
{
    if (command == kActionId || command == kLinkId) {
        // Sends the step's id first and the pressed button's id second; LAssistantBar::OnMessage
        // relies on this order. Without a bar view the press is dropped, but it still counts as
        // handled.
        if (bar && bar->view)
            SendInterWinMessage(bar->view.get(), kAssistantItemMessage, int64_t(stepId), command);
        return;
    }
    LWindow::OnCommand(command, extra);
}

LAssistantBar::LAssistantBar()
{
    verticalScrolling = true;
}

LAssistantBar::~LAssistantBar()
{
    // Covers a bar deleted without OnDestroy having run; OnDestroy clears the flag, so the handler
    // is not taken off twice.
    if (handlerRegistered)
        UnregisterWindowEventHandler(this);
}

void LAssistantBar::Create()
{
    // Must exist before the background and buttons below are bound to its members.
    paint = std::make_unique<LAssistantBarPaint>(this);
    AddBackground(this, kBackgroundId, paint->background);
    RegisterWindowEventHandler(this, this);
    handlerRegistered = true;
    const double s = ScaleOf(this);
    LButton::CreateCoolImageButton(this, kCloseId);
    LButton::SetCustomDraw(this, kCloseId, &paint->buttons);
    paint->closeImage.LoadResourceById(pictures::kAssistantClose, Trunc(16 * s), Trunc(16 * s));
    LTextStaticStyle style;
    LTextStatic::CreateAt(this, kHeadingId, heading.c_str(), style, 10, 8, kWidth - 44, 36);
    // Bold at 1.2 times and regular at the system size.
    if (platform::View* title = view ? LControl::Find(view.get(), kHeadingId) : nullptr) {
        LGuiFont::CreateVariant(&paint->bold, title, nullptr, 2, 0, 0, 0, 1.2f);
        LGuiFont::CreateVariant(&paint->regular, title, nullptr, 0, 0, 0, 0, 1.0f);
        ApplyFont(this, kHeadingId, 2, 1.2f);
        LTextStatic::SetTextColor(view.get(), kHeadingId, LGuiColor{textColour});
        const LGuiColorAlpha fill{background, 255};
        LTextStatic::SetBackground(view.get(), kHeadingId, &fill);
    }
    LButton::CreatePushButtonAt(this, kRestartId, "Restart", 10, 52, 80, 21);
    LButton::CreateCoolButton(this, kFinishId, "Finish");
    LButton::SetCustomDraw(this, kFinishId, &paint->buttons);
}

void LAssistantBar::OnDestroy()
{
    // The painter belongs to the paint record, so the buttons must let go of it before the window
    // is taken down.
    LButton::SetCustomDraw(this, kCloseId, nullptr);
    LButton::SetCustomDraw(this, kFinishId, nullptr);
    if (handlerRegistered)
        UnregisterWindowEventHandler(this);
    handlerRegistered = false;
    LEmbeddedWindow::OnDestroy();
}

// An explicitly set target wins, then the parent window's view, then the view around the bar. The
// result is null when none of these exists.
platform::View* LAssistantBar::MessageTarget() const
{
    if (messageTarget)
        return messageTarget;
    if (parent)
        return parent->view.get();
    // Placed without a window manager of the owner's: the view it sits in.
    platform::View* outer = OuterView();
    return outer ? outer->Superview() : nullptr;
}

void LAssistantBar::OnCommand(int command, int extra)
{
    if (command == kCloseId || command == kFinishId) {
        SendInterWinMessage(MessageTarget(), kAssistantCloseMessage, 0, 0);
        return;
    }
    if (command == kRestartId) {
        SendInterWinMessage(MessageTarget(), kAssistantRestartMessage, 0, 0);
        return;
    }
    LWindow::OnCommand(command, extra);
}

void LAssistantBar::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    // Only the two panel buttons are forwarded; any other message or button id is ignored.
    if (id != kAssistantItemMessage || (p2 != LAssistantBarItem::kActionId && p2 != LAssistantBarItem::kLinkId))
        return;
    const int32_t message = p2 == LAssistantBarItem::kActionId ? kAssistantStepActionMessage : kAssistantStepLinkMessage;
    // The guide's id goes first and the step's id, which arrived as p1, second.
    SendInterWinMessage(MessageTarget(), message, int64_t(assistant.Task().guideId), p1);
}

void LAssistantBar::RefreshItems()
{
    for (auto& item : panels)
        item->UpdateActiveLook();
}

int LAssistantBar::VisibleTop() const
{
    if (!scrollState.scrollView)
        return 0;
    // The scroll position is scaled to pixels so that it can be compared with layoutTop: 50.3 at
    // scale 2 is 100.6, rounded to 101.
    return RoundAddHalfTruncate(scrollState.scrollView->ScrollPosition().y * ScaleOf(this));
}

// Relies on the layoutTop and layoutHeight of the last OnLayout, so lay out first after loading a
// task. Returns true only when it scrolled.
bool LAssistantBar::ScrollToActiveItems()
{
    const LAssistantBarItem* first = nullptr;
    const LAssistantBarItem* last = nullptr;
    // The list holds the newest (last step) first.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        const LAssistantStep* step = (*it)->Step();
        if (!step || !step->active)
            continue;
        if (!first)
            first = it->get();
        last = it->get();
    }
    if (!first || !scrollState.scrollView)
        return false;
    const int top = VisibleTop();
    const int height = scrollState.GetContentHeight();
    // The whole span from the first to the last active panel must be in view. With top 200 and
    // height 300, panels at 250 and at 420 with height 120 end at 540, beyond 500, so the bar
    // scrolls to 250.
    if (first->layoutTop >= top && last->layoutTop + last->layoutHeight <= top + height)
        return false;
    scrollState.ScrollToY(first->layoutTop);
    return true;
}

void LAssistantBar::UpdateRestart()
{
    const auto& steps = assistant.Task().steps;
    // Restart is disabled while the last step is active; an empty guide leaves it enabled.
    const bool lastActive = !steps.empty() && steps.back().active;
    if (view)
        LControl::Enable(this, kRestartId, !lastActive);
}

void LAssistantBar::OnLayout(int x, int y, int width, int height)
{
    LEmbeddedWindow::OnLayout(x, y, width, height);
    const double sc = ScaleOf(this);
    const int s = Trunc(6 * sc), m = Trunc(10 * sc), c = RoundAddHalfTruncate(4 * charWidthPixels);
    const int rowH = std::max(1, RoundAddHalfTruncate(1.23 * charHeightPixels));
    // Leaves the close box and three gaps. At scale 1 with width 300, x 0 and a character width of
    // 7, c is 28 and the title 300 - 28 - 18 = 254 wide: it ends at 260 and the close box starts
    // at 266.
    const int titleWidth = std::max(1, width - c - 3 * s);
    const int H =
        view ? MeasureWrappedTextHeight(this, LabelPointSize(this, kHeadingId), heading.c_str(), titleWidth)
             : 0;
    if (view) {
        MoveControl(this, kHeadingId, x + s, y + s + m, titleWidth, std::max(1, H));
        MoveControl(this, kCloseId, width - c - s, y + s + m, c, c);
    }
    int top = y + s + m + H + m;
    // Panels top down in step order: the list holds the newest (last step) first.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        LAssistantBarItem& item = **it;
        const int w = std::max(1, width - 2 * s);
        // The height depends on the width through text wrapping, so the width is settled first. A
        // panel without a view cannot measure text and counts with its nominal height, which keeps
        // the positions below it defined.
        const int h = item.view ? item.HeightForWidth(w) : Trunc(LAssistantBarItem::kHeight * sc);
        item.layoutTop = top;
        item.layoutHeight = h;
        if (item.view)
            item.SetRect(x + s, top, w, h);
        item.UpdateActiveLook();
        top += h + m;
    }
    const int buttonWidth = Trunc(80 * sc);
    if (view) {
        MoveControl(this, kRestartId, x + s, top, buttonWidth, rowH);
        MoveControl(this, kFinishId, width - s - buttonWidth, top, buttonWidth, rowH);
    }
    // The buttons end at top + rowH, so one margin stays free under them.
    contentHeight = top + m + rowH;
    if (!view)
        return;
    SetSize(width, contentHeight);
    // When the content is shorter than the area given, the background still fills that area.
    if (paint)
        PlaceBackground(this, kBackgroundId, paint->background, width, std::max(contentHeight, height));
}

void LAssistantBar::PaintBackground(LPaintContext& pc)
{
    int w = 0, h = 0;
    pc.GetPixelSize(&w, &h);
    pc.FillRect(Brush(background), 0, 0, float(w), float(h));
}

bool LAssistantBar::IsButtonHovered(int id)
{
    return paint && LButton::IsMouseInside(&paint->buttons, id);
}

void LAssistantBar::PaintButton(LPaintContext& pc, int id)
{
    if (!paint)
        return;
    const bool hover = IsButtonHovered(id);
    if (id == kFinishId) {
        DrawFlatButton(pc, hover ? itemColours.buttonFillHover : itemColours.buttonFill,
                       itemColours.normalBorder, textColour, nullptr, "Finish", 0, true, paint->regular);
        return;
    }
    if (id == kCloseId) {
        int w = 0, h = 0;
        pc.GetPixelSize(&w, &h);
        // At rest the close button takes the bar's background and has no border, so just the
        // picture shows.
        pc.FillRect(Brush(hover ? itemColours.buttonFillHover : background), 0, 0, float(w), float(h));
        if (hover)
            Outline(pc, itemColours.normalBorder, w, h);
        if (!paint->closeImage.IsEmpty()) {
            const platform::Size size = paint->closeImage.GetSize();
            const double sc = pc.view.backingScale > 1 ? pc.view.backingScale : 1.0;
            const int iw = int(size.width * sc), ih = int(size.height * sc);
            paint->closeImage.DrawStretched(pc, (w - iw) / 2, (h - ih) / 2, iw, ih, 1.0f);
        }
    }
}

// Destroys the windows at once but keeps the objects in deletionQueue, so code still running
// inside a panel does not lose it. DeleteQueuedPanels frees them later.
void LAssistantBar::ClearPanels()
{
    for (std::unique_ptr<LAssistantBarItem>& panel : panels) {
        if (panel->IsAlive())
            panel->DestroyWindow();
        deletionQueue.push_back(std::move(panel));
    }
    panels.clear();
}

// Adds panels without removing old ones, so ClearPanels comes first when a guide is replaced.
// Positions are not set here; the next OnLayout does that.
void LAssistantBar::LoadTask(const LAssistantTask& task)
{
    assistant.SetTask(task);
    const auto& steps = assistant.Task().steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        // Counts down so that Step can work back to the index: three steps get 3, 2 and 1.
        auto panel = std::make_unique<LAssistantBarItem>(this, steps[i].id, int32_t(steps.size() - i));
        if (view) {
            panel->AttachToParent(this);
            static_cast<LEmbeddedWindow*>(panel.get())->Create();
            panel->isOpen = true;
            panel->SetSize(LAssistantBarItem::kWidth, LAssistantBarItem::kHeight);
            panel->Refresh();
        }
        // Adding at the front puts the last step first, the order that the reverse loops in
        // OnLayout and ScrollToActiveItems depend on.
        panels.push_front(std::move(panel));
    }
}

// Replaces the text only; a heading that now wraps to more lines gets its height at the next
// OnLayout.
void LAssistantBar::SetHeading(const std::string& text)
{
    heading = text;
    if (view)
        LTextStatic::SetText(this, kHeadingId, heading.c_str());
}

// Call this only when no method of a removed panel can still be running.
void LAssistantBar::DeleteQueuedPanels()
{
    deletionQueue.clear();
}

// Exclusive makes every step with this id active and all others inactive; otherwise the first
// match is switched on and the rest stay as they are. With ids 10, 11, 10, an exclusive call for
// 10 activates the first and third. currentStep takes the id even if no step has it.
void LAssistantBar::SetStep(uint32_t id, bool exclusive)
{
    LAssistantTask& task = assistant.Task();
    task.currentStep = int32_t(id);
    for (LAssistantStep& step : task.steps) {
        if (step.id == id) {
            step.active = true;
            step.flags[3] = 1;
            if (!exclusive)
                break;
        } else if (exclusive) {
            step.active = false;
            step.flags[3] = 0;
        }
    }
}

// Activates the first step with this id but leaves currentStep and the other steps alone; unlike
// SetStep it clears flags[3].
void LAssistantBar::MarkStep(uint32_t id)
{
    for (LAssistantStep& step : assistant.Task().steps)
        if (step.id == id) {
            step.active = true;
            step.flags[3] = 0;
            break;
        }
}

void LAssistantBar::FinishSteps()
{
    LAssistantTask& task = assistant.Task();
    task.currentStep = 0;
    for (LAssistantStep& step : task.steps) {
        step.active = false;
        step.flags[3] = 0;
    }
}

// An index outside 0 to 5 reads as false instead of reaching past the flags.
bool LAssistantBar::OnceFlag(int index) const
{
    return index >= 0 && index < 6 && assistant.Task().actions.flags[index];
}

void LAssistantBar::ClearOnceFlags()
{
    // Resets the whole actions record to its defaults, not just the flags that OnceFlag reads.
    assistant.Task().actions = LAssistantTaskActions{};
}
