/*
 * Runs a message strip inside a window: Create adds a hidden host control, Show fills and reveals
 * it, and PaintContent draws it. Painting also records the rectangles of the buttons and the
 * cross, and the mouse methods test against those, so a part can be hit only once it has been
 * painted. hoverId and pressedId hold commands rather than part indexes, with -1 for nothing. Show
 * and Hide end in Refit, which has the window lay out again; Position takes space from that layout
 * only while the bar is shown.
 */
#include "toolkit/window/menus/info_bar.h"

#include "core/formats/rounding.h"

#include "platform/ui/controls.h"
#include "platform/ui/view.h"
#include "toolkit/paint/bars/status_bar_painter.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

constexpr size_t kMaxTextBytes = 259;

// Limits text to 259 bytes without splitting a UTF-8 character. If the first byte to be dropped is
// a continuation byte, the cut moves back to that character's lead byte: a three-byte character at
// bytes 258 to 260 is removed whole and 258 bytes remain. Null becomes an empty string.
std::string Cut(const char* text)
{
    std::string s = text ? text : "";
    if (s.size() > kMaxTextBytes) {
        size_t n = kMaxTextBytes;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
        s.resize(n);
    }
    return s;
}

LGuiColor Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return {LRGBColor::FromBytes(r, g, b)};
}

// Right and bottom are exclusive, so an empty rectangle contains no point. Show relies on this
// when it resets the button rectangles.
bool Contains(const LRectangle& r, int x, int y)
{
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

} // namespace

LInfoBarBase::LInfoBarBase()
{
    pen = Rgb(0x4C, 0x76, 0xC8);
    painterColours = {Rgb(0x4D, 0x50, 0x5A), Rgb(0x78, 0x7A, 0x80), Rgb(0xD1, 0xC4, 0x7B), Rgb(0, 0, 0),
                      Rgb(0xB9, 0xAD, 0x6F)};
    background = Rgb(0x4C, 0x76, 0xC8);
    textColour = Rgb(255, 255, 255);
    crossColour = {LRGBColor::FromBytes(255, 255, 255), 255};
}

LInfoBarBase::~LInfoBarBase()
{
    font.font.reset();
    Destroy();
}

void LInfoBarBase::Create(LWindow* target)
{
    if (!target || !target->view || bar_)
        return;
    owner = target;
    // The frame here is a placeholder; Position gives the bar its real place once it is shown.
    auto host = platform::MakeRef<LCocoaPaintControlImpl>(platform::Rect{0, -300, 8, 8}, kInfoBarControlId, target);
    host->SetHidden(true);
    host->SetEnabled(false);
    bar_ = host;
    target->view->AddSubview(bar_.get());
    Attach(target, kInfoBarControlId);
    shown = false;
}

void LInfoBarBase::Destroy()
{
    Detach();
    if (bar_)
        bar_->RemoveFromSuperview();
    bar_ = nullptr;
    shown = false;
}

int LInfoBarBase::Height() const
{
    if (!owner)
        return 0;
    // Rounds half up for positive sizes: a character height of 16 gives 38, and 20 gives 47.5 and
    // so 48.
    return int(std::trunc(owner->charHeightPixels * 2.375 + 0.5));
}

int LInfoBarBase::Band() const
{
    return Height();
}

void LInfoBarBase::Position(int left, int* bottom, int barWidth)
{
    if (!shown || !bar_ || !owner)
        return;
    // The bar is stacked upwards from the bottom edge. With bottom at 600 and a height of 38 it is
    // placed at 562, and bottom becomes 562 for whatever is laid out above it.
    int h = Height();
    owner->PlaceSubview(bar_.get(), left, *bottom - h, barWidth, h);
    *bottom -= h;
}

void LInfoBarBase::Show(const char* text, const char* text1, int32_t command1, const char* text2, int32_t command2,
                        const char* text3, int32_t command3, int32_t closeCommand, int32_t newStyle)
{
    // Clearing the rectangles keeps the buttons of the previous message from being hit before the
    // next paint sets new ones.
    for (LInfoBarButton& b : buttons) {
        b.text.clear();
        b.command = -1;
        b.rect = LRectangle{};
    }
    style = newStyle;
    textColour = Rgb(255, 255, 255);
    switch (newStyle) {
    case 1:
        background = Rgb(73, 162, 69);
        crossColour = {LRGBColor::FromBytes(255, 255, 255), 185};
        break;
    case 2:
        background = Rgb(230, 69, 69);
        crossColour = {LRGBColor::FromBytes(255, 255, 255), 185};
        break;
    default:
        background = Rgb(76, 118, 200);
        crossColour = {LRGBColor::FromBytes(255, 255, 255), 255};
        break;
    }
    message = Cut(text);
    const char* texts[3] = {text1, text2, text3};
    const int32_t commands[3] = {command1, command2, command3};
    for (int i = 0; i < 3; ++i) {
        if (texts[i])
            buttons[size_t(i)].text = Cut(texts[i]);
        buttons[size_t(i)].command = commands[i];
    }
    // -1 means "no part" to HitTest and OnLButtonUp, so a cross with that command could not be
    // clicked. 0 can be pressed but lies below the commands that are sent, so the cross then just
    // hides the bar.
    closeButton.command = closeCommand == -1 ? 0 : closeCommand;
    if (bar_)
        bar_->SetToolTip(message);
    if (view)
        view->SetNeedsDisplay();
    if (!shown && bar_) {
        shown = true;
        bar_->SetEnabled(true);
        bar_->SetHidden(false);
    }
    // Runs even when the bar was already visible, after shown is set, so that the layout counts
    // the bar.
    Refit();
}

void LInfoBarBase::ShowMessage(const char* text)
{
    Show(text, nullptr, -1, nullptr, -1, nullptr, -1, 0, 0);
}

void LInfoBarBase::Hide()
{
    if (!shown)
        return;
    shown = false;
    if (bar_) {
        bar_->SetEnabled(false);
        bar_->SetNeedsDisplay();
        bar_->SetHidden(true);
    }
    Refit();
}

void LInfoBarBase::Refit()
{
    if (!owner || !owner->IsAlive())
        return;
    // Frames with a resize handler keep themselves on their screen as they
    // lay out again; plain windows only lay out.
    if (auto* resizable = dynamic_cast<LResizable*>(owner); resizable && owner->nsWindow) {
        LResizable::FitToScreen(resizable, owner);
        return;
    }
    if (LMacWindowManager* manager = GetWindowManager(owner))
        manager->RelayoutControls();
}

// Gives the command and not the part, so parts sharing a command look alike to the callers.
// Buttons are tested before the cross.
int32_t LInfoBarBase::HitTest(int x, int y) const
{
    for (const LInfoBarButton& b : buttons)
        if (Contains(b.rect, x, y))
            return b.command;
    if (Contains(closeButton.rect, x, y))
        return closeButton.command;
    return -1;
}

void LInfoBarBase::OnMouseMove(int x, int y)
{
    int32_t hit = HitTest(x, y);
    // Moves within the same part cause no repaint.
    if (hit != hoverId) {
        hoverId = hit;
        if (view)
            view->SetNeedsDisplay();
    }
}

void LInfoBarBase::OnLButtonDown(int x, int y)
{
    hoverId = pressedId = HitTest(x, y);
    if (view)
        view->SetNeedsDisplay();
}

// A click counts when the button goes up over a part carrying the command that was pressed;
// releasing elsewhere cancels it and leaves the bar open. Absent buttons are ruled out by their
// empty text.
void LInfoBarBase::OnLButtonUp(int x, int y)
{
    const int32_t id = pressedId;
    bool same = false;
    if (id != -1) {
        for (const LInfoBarButton& b : buttons)
            same = same || (b.command == id && !b.text.empty() && Contains(b.rect, x, y));
        same = same || (closeButton.command == id && Contains(closeButton.rect, x, y));
    }
    hoverId = pressedId = -1;
    if (!same) {
        if (view)
            view->SetNeedsDisplay();
        return;
    }
    // The bar is hidden and the window laid out before the command goes out. Sending comes last,
    // so nothing of the bar is used after the window's handler has run.
    LWindow* target = owner;
    Hide();
    if (id >= 1 && target && target->view)
        SendCommandWithExtraDetail(target->view.get(), id, 0, target);
}

void LInfoBarBase::OnMouseLeave()
{
    hoverId = pressedId = -1;
}

void LInfoBarBase::OnBackingScaleChanged(double)
{
    if (owner && owner->view)
        CreateSystemFontForView(&font, owner->view.get(), 0, false);
}

int LInfoBarBase::MeasureButton(const LInfoBarButton& button)
{
    const double cw = owner ? owner->charWidthPixels : 8;
    // Measuring can come before the first paint, so the font is made here on demand.
    if (!font.font && owner && owner->view)
        CreateSystemFontForView(&font, owner->view.get(), 0, false);
    LMeasuringPaintContext measure(LFontSpec{});
    measure.font = font;
    float w = 0, h = 0;
    const float box[4] = {0, 0, 0, 0};
    measure.MeasureText(&w, &h, button.text.c_str(), box, LDrawTextFormat{0, 0, 0, 0, 0, true, 0.0f});
    // The text gets two character widths of padding on both sides, with a floor of 15 character
    // widths. At a character width of 8, text 100 wide gives 132, while text 80 wide gives 112 and
    // is raised to 120.
    return std::max(RoundAddHalfTruncate(15 * cw), int(std::ceil(w)) + 2 * RoundAddHalfTruncate(2 * cw));
}

void LInfoBarBase::DrawButton(LPaintContext& pc, int x, int buttonWidth, LInfoBarButton& button)
{
    const double ch = owner->charHeightPixels;
    const int s = Band();
    // The button is centred in the band. For a character height of 16 the band is 38, mid is 18
    // and bh is 20, so the button runs from 9 to 29.
    const int mid = (s - 1) >> 1;
    const int bh = std::min(RoundAddHalfTruncate(1.23 * ch), RoundAddHalfTruncate(1.9 * ch));
    const int top = mid + 1 - bh / 2, bottom = mid + 1 + bh / 2;
    const LGuiColor border = painterColours[button.isDefault ? 0 : 1];
    pc.FillRectRGBA(0xF500, 0xF500, 0xF500, 255, float(x + 1), float(top + 1), float(buttonWidth - 2),
                    float(bh - 3));
    // The half-pixel offset centres the one-pixel outline on whole pixels.
    pc.StrokeRectangle(border.rgb.red, border.rgb.green, border.rgb.blue, x + 0.5f, top + 0.5f,
                       float(std::abs(buttonWidth) - 1), float(std::abs(bottom - top) - 1));
    const LGuiColor text = painterColours[button.isDefault ? 3 : 4];
    pc.textColour = {text.rgb, 255};
    pc.DrawText(button.text.c_str(), 1, 1, 1, 1, true, float(x), float(top), float(buttonWidth), float(bh - 1));
    // Kept for HitTest, so the clickable area is the one last painted.
    button.rect = {x, top, x + buttonWidth, bottom};
}

void LInfoBarBase::PaintContent(LPaintContext& pc)
{
    if (!owner || !pc.canvas)
        return;
    const double cw = owner->charWidthPixels;
    const int W = width, H = height, s = Band();

    // 1-2. Strip and its top edge.
    pc.FillRectRGBA(background.rgb.red, background.rgb.green, background.rgb.blue, 255, 0, 0, float(W), float(H));
    pc.DrawLineWithBrush(LGuiSolidBrush({pen.rgb, 255}), 0, 0, float(W), 0, 1);

    // 3.
    if (!font.font)
        OnBackingScaleChanged(backingScale);
    const LGuiFont before = pc.font;
    pc.font = font;

    // 4. The cross, one pixel down and right while it is held under the pointer.
    const int p = (pressedId == closeButton.command && hoverId == closeButton.command) ? 1 : 0;
    const int cx = W - RoundAddHalfTruncate(2 * cw) + p, cy = (s - 1) / 2 + 1 + p;
    LRectangle& cr = closeButton.rect;
    // With a width of 800, a character width of 8 and a band of 38, the unpressed cross ends at
    // 784, its centre line is 19, and the rectangle is 772, 13, 784, 25.
    cr = {cx - s / 3, cy - s / 6, cx, cy + s / 6};
    const LGuiSolidBrush cross({crossColour.rgb, 255});
    for (int i = 0; i < 3; ++i)
        pc.DrawLineWithBrush(cross, float(cr.left), float(cr.top), float(cr.right), float(cr.bottom), 1);
    for (int i = 0; i < 3; ++i)
        pc.DrawLineWithBrush(cross, float(cr.left), float(cr.bottom), float(cr.right), float(cr.top), 1);

    // 5-6. Room for the message left of the buttons.
    std::array<int, 3> widths{};
    int total = 0;
    bool any = false;
    for (size_t i = 0; i < 3; ++i)
        if (!buttons[i].text.empty()) {
            // Each present button adds its width and a gap of 1.25 character widths. Two buttons
            // 120 wide at a character width of 8 take 260, and the space after the message makes
            // that 276.
            widths[i] = MeasureButton(buttons[i]);
            total += widths[i] + RoundAddHalfTruncate(1.25 * cw);
            any = true;
        }
    if (any)
        total += RoundAddHalfTruncate(2 * cw);
    const int avail = cr.left - total - RoundAddHalfTruncate(2 * cw);

    // 7-8. The message, wrapped when one line is wider than the room.
    float mw = 0, mh = 0;
    const float none[4] = {0, 0, 0, 0};
    pc.MeasureText(&mw, &mh, message.c_str(), none, LDrawTextFormat{0, 0, 0, 0, 0, true, 0.0f});
    const int w1 = int(std::ceil(mw));
    // The room can turn negative in a narrow window, so the wrapping width is held at 0 or more.
    // The height is left open so that the full wrapped height is measured.
    const float room[4] = {0, 0, float(std::max(avail, 0)), FLT_MAX};
    pc.MeasureText(&mw, &mh, message.c_str(), room, LDrawTextFormat{0, 0, 1, 0, 0, true, 0.0f});
    const int hm = int(std::ceil(mh)), w = int(std::ceil(mw));
    const int th = std::min(H - 1, hm);
    pc.textColour = {textColour.rgb, 255};
    // Message and buttons are centred as one group left of the cross: with the cross at 772, total
    // at 276 and a message 200 wide, mx is 148. The buttons then start at 374 and 504, and the
    // last ends at 624.
    const int mx = (cr.left - total - w) / 2, my = (H - 1 - th) / 2 + 1;
    if (w1 > avail)
        pc.DrawText(message.c_str(), 0, 0, 1, 0, true, float(mx), float(my), float(w), float(th));
    else
        pc.DrawText(message.c_str(), 0, 0, 0, 3, true, float(mx), float(my), float(w), float(th));

    // 9-10. Buttons.
    int x = mx + w;
    if (any)
        x += RoundAddHalfTruncate(2 * cw);
    for (size_t i = 0; i < 3; ++i)
        if (!buttons[i].text.empty()) {
            x += RoundAddHalfTruncate(1.25 * cw);
            DrawButton(pc, x, widths[i], buttons[i]);
            x += widths[i];
        }

    // 12.
    pc.font = before;
}
