/*
 * Draws a row of icon buttons, the window title and a search box into a window's title bar, and
 * turns mouse events there into window commands. The native view converts points to device pixels
 * and forwards drawing and mouse events to the tool bar object it points to, which holds the
 * buttons and their states. Painting stores each button's rectangle, and the later hit tests and
 * tool tips read those rectangles, so the mouse works against the last drawing. Create has to run
 * before buttons are added, because adding one without a window does nothing. The functions at the
 * end convert between screen and view coordinates and manage the retained tip window.
 */
#include "toolkit/controls/caption/caption_toolbar.h"

#include "toolkit/controls/caption/caption_geometry.h"

#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/paint_context.h"

#include "core/text/formatter.h"

#include "platform/graphics/canvas.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace {

// Holds plain pointers and owns nothing: Add enters a view and the view's destructor takes it out,
// so a lookup doesn't reach a destroyed view.
std::unordered_map<LWindow*, LCaptionToolbarCocoaView*>& Views()
{
    static std::unordered_map<LWindow*, LCaptionToolbarCocoaView*> views;
    return views;
}

// A free function, so that its address can be handed to SetCaptionToolbarLookup; it yields the
// view as its platform base type.
platform::View* LookUpCaptionView(LWindow* window)
{
    return LCaptionToolbarCocoaView::ForWindow(window);
}

// Accepts a null window or one without a view; both ask for the scale factor of a null view.
double ScaleOf(LWindow* window)
{
    return GetBackingScaleFactor(window && window->view ? window->view.get() : nullptr);
}

// The high byte holds the 8-bit value.
constexpr uint16_t C(int v)
{
    // Multiplying by 257 repeats the byte in both halves, so the 8-bit range fills the 16-bit one:
    // 190 (0xBE) becomes 0xBEBE and 255 becomes 65535. The argument must lie in 0 to 255.
    return uint16_t(v * 257);
}

// The counter rises even when there is no view to mark.
void Redraw(LCaptionToolbar* toolbar)
{
    ++toolbar->redraws;
    if (toolbar->view)
        toolbar->view->SetNeedsDisplay();
}

// A window with a view gets the command through that view's command routing; one without gets
// OnCommand directly. The handler may destroy the window and this tool bar, so callers must not
// touch either afterwards.
void SendButtonCommand(LCaptionToolbar* toolbar, int command)
{
    LWindow* window = toolbar->window;
    if (!window)
        return;
    if (window->view)
        SendCommandToView(window->view.get(), command);
    else
        window->OnCommand(command, 0);
}

// The width the buttons take in pixels: 20 s each and 2 x (whole part of s) between.
int ButtonsWidth(const LCaptionToolbar& toolbar, double s)
{
    // Each product is cut to whole pixels on its own: s = 2 gives 40 + 4 = 44, s = 1.5 gives 30 +
    // 2 = 32. Paint advances by the same sum, and the two must stay equal or the view's minimum
    // width no longer fits the drawn row.
    const int step = int(20 * s) + 2 * int(s);
    return int(toolbar.buttons.size()) * step;
}

} // namespace

// --- buttons -----------------------------------------------------------------

LCaptionToolbarButton::LCaptionToolbarButton(LWindow* window, int command, const char* tip)
    : window(window), command(command), tip(tip), width(int(20 * ScaleOf(window))), height(width)
{
}

LCaptionToolbarButton::~LCaptionToolbarButton()
{
    icons.Release();
}

// Both edges count as inside, so a 20-pixel button at left 0 accepts x from 0 to 20. At scale 1
// the next one starts at 22, which keeps neighbours apart.
bool LCaptionToolbarButton::Contains(int x, int y) const
{
    return x >= rect.left && x <= rect.left + width && y >= rect.top && y <= rect.top + height;
}

// --- the view ----------------------------------------------------------------

platform::Ref<LCaptionToolbarCocoaView> LCaptionToolbarCocoaView::Add(LWindow* window)
{
    if (!window || !window->nsWindow)
        return nullptr;
    platform::Ref<LCaptionToolbarCocoaView> view = platform::MakeRef<LCaptionToolbarCocoaView>(window);
    // One point wide for now; UpdateTitlebarAccessoryLayout sets the real width once a tool bar is
    // attached.
    view->SetFrame({0, 0, 1, platform::Window::kTitleBarHeight});
    window->nsWindow->AddTitlebarAccessory(view.get());
    // The static initialiser registers the lookup once per process, on the first view made,
    // however many windows follow.
    static const bool installed = [] {
        SetCaptionToolbarLookup(&LookUpCaptionView);
        return true;
    }();
    (void)installed;
    // A second view for the same window takes over the entry, which is why the destructor compares
    // before it erases.
    Views()[window] = view.get();
    return view;
}

// Uses find rather than the index operator, so asking about an unknown window adds no null entry.
LCaptionToolbarCocoaView* LCaptionToolbarCocoaView::ForWindow(LWindow* window)
{
    auto it = Views().find(window);
    return it == Views().end() ? nullptr : it->second;
}

LCaptionToolbarCocoaView::LCaptionToolbarCocoaView(LWindow* window) : window(window) {}

LCaptionToolbarCocoaView::~LCaptionToolbarCocoaView()
{
    auto it = Views().find(window);
    // Erases only its own entry: if a newer view has replaced this one for the window, that view
    // must stay findable.
    if (it != Views().end() && it->second == this)
        Views().erase(it);
}

double LCaptionToolbarCocoaView::Scale() const
{
    return ScaleOf(window);
}

// Does nothing until SetCaptionToolbar has been called, so Create attaches the tool bar first.
void LCaptionToolbarCocoaView::UpdateTitlebarAccessoryLayout()
{
    if (!pCaptionToolbar || !window)
        return;
    const double s = Scale();
    // The button row in points, plus 4 spare: three buttons at scale 2 take 132 pixels, so 66 + 4
    // = 70 points.
    double width = std::ceil(ButtonsWidth(*pCaptionToolbar, s) / s) + 4;
    // The view reaches from its own left edge to the window's right edge: in a window 800 wide, a
    // view at x = 10 gets 790. The buttons' width remains the lower bound in a narrower window.
    if (window->nsWindow)
        width = std::max(width, window->nsWindow->Frame().width - Frame().x);
    width = std::max(1.0, width);
    const platform::Rect f = Frame();
    if (f.width != width)
        SetFrame({f.x, f.y, width, f.height});
    SetNeedsDisplay();
}

void LCaptionToolbarCocoaView::DrawRect(const platform::Rect&, platform::Canvas* canvas)
{
    if (!pCaptionToolbar || !canvas)
        return;
    const double s = Scale();
    const platform::Rect b = Bounds();
    canvas->SaveState();
    // After this one canvas unit is one device pixel, as Paint expects: a view 400 points wide at
    // scale 2 is painted as 800 pixels.
    if (s > 1.0)
        canvas->Scale(1 / s, 1 / s);
    {
        LPaintContext context;
        context.canvas = canvas;
        context.view = {this, b.width, b.height, s, {}};
        context.area = {0, 0, b.width * s, b.height * s};
        // Taken after the scaling, so the context's base transform already includes it.
        context.baseTransform = canvas->GetCTM();
        pCaptionToolbar->Paint(context, int(b.width * s), int(b.height * s), s);
    }
    canvas->RestoreState();
}

// Flips y against the window's height, since the location counts up from the window's bottom: at
// height 600 and scale 2, a y of 590 becomes 20. Rounding down keeps a point just outside negative
// (-0.5 gives -1) instead of moving it onto pixel 0.
void LCaptionToolbarCocoaView::EventPixels(const platform::Event& e, int* x, int* y) const
{
    const double s = Scale();
    const double height = window && window->nsWindow ? window->nsWindow->Frame().height : Frame().height;
    *x = int(std::floor(e.location.x * s));
    *y = int(std::floor((height - e.location.y) * s));
}

void LCaptionToolbarCocoaView::MouseDown(const platform::Event& e)
{
    int x, y;
    EventPixels(e, &x, &y);
    if (pCaptionToolbar)
        pCaptionToolbar->OnMouseDown(x, y);
}

void LCaptionToolbarCocoaView::MouseUp(const platform::Event& e)
{
    int x, y;
    EventPixels(e, &x, &y);
    if (pCaptionToolbar)
        pCaptionToolbar->OnMouseUp(x, y);
}

// A drag counts as a move, so dragging off a held button clears its pressed look.
void LCaptionToolbarCocoaView::MouseDragged(const platform::Event& e)
{
    MouseMoved(e);
}

void LCaptionToolbarCocoaView::MouseMoved(const platform::Event& e)
{
    int x, y;
    EventPixels(e, &x, &y);
    if (pCaptionToolbar)
        pCaptionToolbar->OnMouseMove(x, y);
}

void LCaptionToolbarCocoaView::MouseExited(const platform::Event&)
{
    if (pCaptionToolbar)
        pCaptionToolbar->OnMouseLeave();
}

// --- the tool bar --------------------------------------------------------------

LCaptionToolbar::~LCaptionToolbar()
{
    ReleaseCaptionTip(&toolTip);
    if (view) {
        // Another holder may keep the view alive after this; with the pointer cleared, its drawing
        // and mouse methods do nothing instead of reaching a dead tool bar.
        view->SetCaptionToolbar(nullptr);
        // Removes the accessory only while it is still this view, leaving a later replacement in
        // place.
        if (window && window->nsWindow && window->nsWindow->TitlebarAccessory() == view.get())
            window->nsWindow->AddTitlebarAccessory(nullptr);
    }
    // The map holds plain pointers into the buttons, so it is emptied before they are destroyed.
    buttonMap.clear();
    buttons.clear();
}

bool LCaptionToolbar::Create(LWindow* host)
{
    // Stays set even when Create returns false.
    window = host;
    view = LCaptionToolbarCocoaView::Add(host);
    if (!view)
        return false;
    view->SetCaptionToolbar(this);
    view->UpdateTitlebarAccessoryLayout();
    return true;
}

void LCaptionToolbar::Paint(LPaintContext& context, int width, int height, double s)
{
    const int icon = int(16 * s);
    int x = 0;
    for (auto& button : buttons) {
        LCaptionToolbarButton& b = *button;
        // With height 56 and scale 2 the icon is 32 pixels, so the top is 12 and a 40-pixel button
        // ends at 52. Contains and the tip placement read this rectangle.
        b.rect = {x, (height - icon) / 2, x + b.width, (height - icon) / 2 + b.height};
        const int left = b.rect.left, top = b.rect.top;
        const int inset = int(2 * s);
        // Tested first, so a button disabled while hovered or pressed shows the disabled image at
        // once, although those flags remain set.
        if (!b.enabled) {
            b.icons.disabledImage.DrawStretched(context, left + inset, top, icon, icon, 1.0f);
        } else if (b.pressed || b.hovered) {
            if (b.pressed)
                context.FillRectRGBA(C(190), C(210), C(252), 255, float(left), float(top), float(b.width),
                                     float(b.height));
            else
                context.FillRectRGBA(C(225), C(239), C(251), 255, float(left), float(top), float(b.width),
                                     float(b.height));
            // The half-pixel offsets put the outline on pixel centres along the inner edge of the
            // filled face.
            context.StrokeRectangle(C(151), C(207), C(253), left + 0.5f, top + 0.5f, b.width - 1.0f,
                                    b.height - 1.0f);
            // The extra inset centres the icon in the face (2 + 16 + 2 = 20, times s); without a
            // face it sits that much higher.
            b.icons.image.DrawStretched(context, left + inset, top + inset, icon, icon, 1.0f);
        } else {
            b.icons.image.DrawStretched(context, left + inset, top, icon, icon, 1.0f);
        }
        x += int(20 * s) + 2 * int(s);
    }
    // The box, right-aligned; the title ends where it begins.
    int titleLimit = width;
    // BoxRect is read only after PaintInCaption has succeeded, because that call stores the box's
    // place. Without a drawn box the title may run to the right edge.
    if (searchBox && searchBox->PaintInCaption(context, width, height, s))
        titleLimit = searchBox->BoxRect().left;
    // A window minimised since the last drawing closes the search's list.
    const bool minimized = LMainWindow::TakeMinimizedMark();
    if (minimized && searchBox && searchBox->IsEditing() && searchBox->IsResultListShown())
        searchBox->CloseResultList();

    // The title, centred in white but never left of the buttons, cut before the box.
    drawnTitle = window ? window->title : std::string();
    // Cleared first, so each early return below leaves an empty rectangle rather than the previous
    // title's.
    titleRect = {};
    if (drawnTitle.empty())
        return;
    LFontSpec font;
    font.size = float(13 * s);
    font.sizeUnit = kFontSizePixels;
    context.SelectFont(font);
    float textWidth = 0, textHeight = 0;
    context.MeasureTextN(&textWidth, &textHeight, drawnTitle.c_str(), drawnTitle.size());
    // Here x is the end of the button row: in 800 pixels a 200-pixel title starts at 300, but at
    // 330 if the buttons reach that far.
    const int left = std::max(int((width - textWidth) / 2), x);
    const int top = int((height - textHeight) / 2);
    if (titleLimit <= left)
        return;
    titleRect = {left, top, std::min(titleLimit, left + int(std::ceil(textWidth))), top + int(std::ceil(textHeight))};
    context.textColour = LGuiColorAlpha{LRGBColor::FromBytes(255, 255, 255), 255};
    context.DrawText(drawnTitle.c_str(), 0, 0, 0, 1, true, float(left), float(top), float(titleLimit - left),
                     std::ceil(textHeight));
}

// Falls back to the bare tip when the command has no shortcut or its key formats to nothing. A
// null tip gives an empty string, for which ShowButtonTip opens no window.
std::string LCaptionToolbar::ButtonToolTip(const LCaptionToolbarButton& button) const
{
    std::string tip = button.tip ? button.tip : "";
    const LKeyToCommandMap* entry = FindShortcutForCommand(shortcuts, shortcutCount, button.command);
    if (!entry || tip.empty())
        return tip;
    char shortcut[kMenuTitleSize] = {};
    FormatShortcutText(entry->key, shortcut);
    if (!shortcut[0])
        return tip;
    char text[600];
    FormatToBuffer(text, sizeof text, "%s (%s)", tip.c_str(), shortcut);
    return text;
}

namespace {

void HideButtonTip(LCaptionToolbar* toolbar)
{
    // Forgetting the button lets the tip appear again when the pointer returns to the same one.
    toolbar->toolTipButton = nullptr;
    HideCaptionTip(toolbar->toolTip);
}

// Below and right of the button: (right + 5 s, bottom + 5 s) in view pixels.
void ShowButtonTip(LCaptionToolbar* toolbar, LCaptionToolbarButton* button)
{
    // Recorded before the checks below, so a button without tip text is not looked up again on
    // each further move over it.
    toolbar->toolTipButton = button;
    LWindow* window = toolbar->window;
    if (!window || !window->nsWindow || !toolbar->view)
        return;
    const std::string text = toolbar->ButtonToolTip(*button);
    if (text.empty())
        return;
    const double s = ScaleOf(window);
    double px = 0, py = 0;
    CaptionViewPixelToScreen(toolbar->view.get(), window->nsWindow.get(), s, button->rect.left + button->width + 5 * s,
                             button->rect.top + button->height + 5 * s, &px, &py);
    ShowCaptionTip(&toolbar->toolTip, window->nsWindow.get(), text, px, py);
}

} // namespace

// Disabled buttons count as well.
bool LCaptionToolbar::HitTest(int x, int y) const
{
    for (const auto& b : buttons)
        if (b->Contains(x, y))
            return true;
    return false;
}

void LCaptionToolbar::OnMouseMove(int x, int y)
{
    bool changed = false;
    LCaptionToolbarButton* under = nullptr;
    for (auto& b : buttons) {
        // The first button that contains the point wins, should two share an edge.
        if (b->Contains(x, y) && !under)
            under = b.get();
        const bool over = b->Contains(x, y) && b->enabled;
        // Leaving a button drops its press too; coming back with the mouse still held only
        // restores the hover.
        if (!b->Contains(x, y) && (b->hovered || b->pressed)) {
            b->hovered = b->pressed = false;
            changed = true;
        } else if (over && !b->hovered) {
            b->hovered = true;
            changed = true;
        }
    }
    if (changed)
        Redraw(this);
    // The gaps between buttons count as empty too, so the search box also receives moves there.
    if (!under) {
        if (toolTipButton)
            HideButtonTip(this);
        if (searchBox)
            searchBox->OnMouseMove(x, y);
    } else if (!under->enabled) {
        HideButtonTip(this);
    } else if (under != toolTipButton) {
        // The tip is placed only on entering a different button, and stays put while the pointer
        // moves within it.
        ShowButtonTip(this, under);
    }
}

// A press on a button stops here, even on a disabled or already pressed one; only a press
// elsewhere reaches the search box.
void LCaptionToolbar::OnMouseDown(int x, int y)
{
    for (auto& b : buttons) {
        if (!b->Contains(x, y))
            continue;
        if (b->enabled && !b->pressed) {
            b->pressed = true;
            Redraw(this);
        }
        return;
    }
    if (searchBox)
        searchBox->OnMouseDown(x, y, false);
}

// The point of release picks the button. A disabled one swallows the release without sending a
// command.
void LCaptionToolbar::OnMouseUp(int x, int y)
{
    for (auto& b : buttons) {
        if (!b->Contains(x, y))
            continue;
        if (!b->enabled)
            return;
        // Clears the flags and marks the redraw before the command goes out, since the tool bar
        // may be gone when it returns.
        for (auto& other : buttons)
            other->pressed = false;
        Redraw(this);
        // The command may close the window: nothing after it.
        SendButtonCommand(this, b->command);
        return;
    }
    bool changed = false;
    for (auto& b : buttons)
        changed |= std::exchange(b->pressed, false);
    if (changed)
        Redraw(this);
    if (searchBox)
        searchBox->OnMouseUp(x, y);
}

void LCaptionToolbar::OnMouseLeave()
{
    bool changed = false;
    for (auto& b : buttons) {
        changed |= b->hovered || b->pressed;
        b->hovered = b->pressed = false;
    }
    // Called even when no tip was made yet; HideCaptionTip accepts null.
    HideButtonTip(this);
    if (changed)
        Redraw(this);
}

void AddCaptionToolbarButton(LCaptionToolbar* toolbar, int iconId, int command, const char* tip)
{
    if (!toolbar || !toolbar->window)
        return;
    // The button keeps the tip pointer itself, so the text must live as long as the button; string
    // literals do.
    auto button = std::make_unique<LCaptionToolbarButton>(toolbar->window, command, tip);
    button->icons.Load(iconId);
    button->owner = toolbar;
    // The plain pointer stays valid when the unique_ptr moves into the vector and when the vector
    // grows. If a command is added twice, both buttons are drawn, but the map, and so
    // SetCaptionToolbarButtonEnabled, reaches only the newer one.
    toolbar->buttonMap[command] = button.get();
    toolbar->buttons.push_back(std::move(button));
    if (toolbar->view)
        toolbar->view->UpdateTitlebarAccessoryLayout();
}

void SetCaptionToolbarButtonEnabled(LCaptionToolbar* toolbar, int command, bool enabled)
{
    if (!toolbar || !toolbar->window)
        return;
    auto it = toolbar->buttonMap.find(command);
    if (it == toolbar->buttonMap.end() || it->second->enabled == enabled)
        return;
    it->second->enabled = enabled;
    Redraw(toolbar);
}

void CaptionScreenToViewPixels(const LCaptionToolbar* toolbar, int x, int y, int* vx, int* vy)
{
    *vx = x;
    *vy = y;
    if (!toolbar || !toolbar->window || !toolbar->window->nsWindow)
        return;
    // The view spans the title bar from the frame's top-left corner; screen
    // space has y up, the view's pixels go down.
    const double s = ScaleOf(toolbar->window);
    // With the frame at x 100, its top at 800 and scale 2, the screen pixel (250, 1580) becomes
    // (250 - 200, 1600 - 1580) = (50, 20). Without a native window the coordinates come back
    // unchanged.
    const platform::Rect f = toolbar->window->nsWindow->Frame();
    *vx = int(std::floor(x - f.x * s));
    *vy = int(std::floor(f.MaxY() * s - y));
}

void HandleCaptionToolbarClick(LCaptionToolbar* toolbar, int x, int y)
{
    if (!toolbar || !toolbar->searchBox || !toolbar->view)
        return;
    LCaptionSearchBox* box = toolbar->searchBox;
    int vx = 0, vy = 0;
    CaptionScreenToViewPixels(toolbar, x, y, &vx, &vy);
    // A running search is left alone, wherever the click lands.
    if (box->IsBusy())
        return;
    const LRectangle r = box->BoxRect();
    // Right and bottom edges lie outside: a box from 100 to 200 includes 199 but not 200.
    const bool inside = vx >= r.left && vx < r.right && vy >= r.top && vy < r.bottom;
    if (box->IsResultListShown() && !inside)
        box->EndSearch();
    else if (box->IsEditing() && !box->HitTest(vx, vy))
        box->EndSearch();
}

double CaptionViewScreenTop(const platform::View* view, const platform::Window* window)
{
    if (!window)
        return 0;
    const platform::Rect f = window->Frame();
    // The height of a header bar inside the window; zero or less means the title bar lies outside
    // it, and the frame's top is the answer.
    const double inside = window->TitleBarHeight() - platform::Window::kTitleBarHeight;
    if (inside <= 0 || !view)
        return f.MaxY();
    // A bar 46 high with a view 28 high leaves (46 - 28) / 2 = 9 points above the view. A view
    // taller than the bar gets no offset instead of a negative one.
    return f.MaxY() - platform::Window::kTitleBarHeight - std::max(0.0, (inside - view->Frame().height) / 2);
}

void CaptionViewPixelToScreen(const platform::View* view, const platform::Window* window, double s, double x, double y,
                              double* screenX, double* screenY)
{
    // Keeps the divisions below from dividing by zero.
    if (s <= 0)
        s = 1;
    // For a window at x 100 and a view at x 10, pixel 94 at scale 2 lands at 110 + 47 = 157. With
    // the view's top at 800, pixel row 62 lands at 800 - 31 = 769.
    const double left = (window ? window->Frame().x : 0) + (view ? view->Frame().x : 0);
    *screenX = left + x / s;
    *screenY = CaptionViewScreenTop(view, window) - y / s;
}

void ShowCaptionTip(LCocoaTooltipImpl** tip, platform::Window* parent, const std::string& text, double x, double y)
{
    if (!*tip) {
        // The local reference ends with this block, so the extra Retain is what keeps the tip
        // alive behind the caller's plain pointer; ReleaseCaptionTip gives it back.
        platform::Ref<LCocoaTooltipImpl> made = platform::MakeRef<LCocoaTooltipImpl>(std::string(), false);
        *tip = made.get();
        (*tip)->Retain();
    }
    (*tip)->setParentWindow(parent);
    (*tip)->setText(text);
    (*tip)->setTooltipPlace(0);
    (*tip)->moveToScreenPoint({x, y});
    (*tip)->show();
}

void HideCaptionTip(LCocoaTooltipImpl* tip)
{
    if (tip)
        tip->hide();
}

// Matches the Retain in ShowCaptionTip. Since the pointer ends up null, a second call does nothing
// and a later ShowCaptionTip makes a new tip.
void ReleaseCaptionTip(LCocoaTooltipImpl** tip)
{
    if (!*tip)
        return;
    (*tip)->hide();
    (*tip)->setParentWindow(nullptr);
    (*tip)->Release();
    *tip = nullptr;
}
