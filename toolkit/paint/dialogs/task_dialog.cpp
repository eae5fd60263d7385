/*
 * Shows a modal choice of command links and gives back the id of the one taken. BuildLayout
 * creates the views and their layout cells; after it, FitToContent sizes the window to the wrapped
 * text or turns scrolling on. A link decides nothing itself: it reports presses, releases and keys
 * with Notify, and OnChildCommand moves the selection or ends the dialog. The member result is the
 * shared state: SelectButton keeps it in step with the highlighted link, and Run reads it once the
 * modal loop is over.
 */
#include "toolkit/paint/dialogs/task_dialog.h"

#include "core/settings/unattended_run.h"
#include "platform/ui/event_keys.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/focus_traversal.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace viewmsg;
using namespace taskdialog;

namespace {

// The arrow in front of every caption (U+2794).
constexpr const char* kArrow = "\xE2\x9E\x94";

LGuiSolidBrush Opaque(const LGuiColor& c)
{
    return LGuiSolidBrush(LGuiColorAlpha{c.rgb, 255});
}

LFontSpec SystemFont(float pixels)
{
    return LFontSpec{{}, pixels, kFontSizePixels, 1.0f, 0};
}

// The height of the text wrapped at the width in the font.
float WrappedHeight(const LFontSpec& font, const char* text, float width)
{
    // No text takes no height, so an entry without a description gets a link just as tall as its
    // caption and insets.
    if (!text || !*text)
        return 0;
    LPaintContext measure;
    measure.SelectFont(font);
    float w = 0, h = 0;
    // FitToWidth can arrive here with a negative width when the link is narrower than its insets
    // and arrow, hence the floor of 1. FLT_MAX leaves the height open, so the measured height is
    // that of all wrapped lines.
    const float box[4] = {0, 0, std::max(width, 1.0f), FLT_MAX};
    measure.MeasureText(&w, &h, text, box, LDrawTextFormat{0, 0, 1, 0, 0, true, 0.0f});
    return h;
}

void SendColour(LView* v, uint32_t code, uint8_t r, uint8_t g, uint8_t b)
{
    // The message carries 16 bits per channel, so each 8-bit value goes into the high byte: 205
    // becomes 52480 (0xCD00). The 6 is the size of the three channels in bytes.
    uint16_t rgb[3] = {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8)};
    LTypedValue m = LTypedValue::Record(code, rgb, 6);
    v->HandleEvent(m);
}

void SendText(LView* v, uint32_t code, const char* text)
{
    LTypedValue m(code, uint64_t(reinterpret_cast<uintptr_t>(text ? text : "")), 0);
    v->HandleEvent(m);
}

void SendFont(LView* v, const LFontSpec& font)
{
    LFontSpec copy = font;
    LTypedValue m = LTypedValue::Record(kSetFont, &copy, sizeof copy);
    v->HandleEvent(m);
}

enum class LinkKey
{
    None,
    Up,
    Down,
    Return,
};

LinkKey KeyOf(uint32_t code)
{
    LKey key = LKey::Raw(code);
    // With any modifier held the key is not a link key, and OnInput passes it to the button base.
    if (key.Modifiers() != 0)
        return LinkKey::None;
    if (key.KeyCode() == platform::kKeyUp)
        return LinkKey::Up;
    if (key.KeyCode() == platform::kKeyDown)
        return LinkKey::Down;
    if (key.KeyCode() == platform::kKeyReturn || (code <= 0xFFFF && key.Character() == '\r'))
        return LinkKey::Return;
    return LinkKey::None;
}

} // namespace

void StripAmpersands(const char* text, char out[260])
{
    // "Save && &quit" becomes "Save & quit": the pair gives one "&", the single one is dropped. A
    // lone "&" at the very end is dropped too, since the byte after it is the terminator. The
    // limit of 259 leaves room for the closing zero.
    size_t n = 0;
    for (const char* p = text ? text : ""; *p && n < 259; ++p) {
        if (*p == '&') {
            if (p[1] != '&')
                continue;
            ++p; // "&&" is one "&"
        }
        out[n++] = *p;
    }
    // Never half a character at the cut.
    if (n == 259 && (uint8_t(out[n - 1]) & 0x80)) {
        // Steps back over the UTF-8 continuation bytes to the lead byte, which tells how long the
        // character is. If a three-byte character has its first two bytes at 257 and 258, lead is
        // 257, 2 bytes are there and 3 are needed, so n falls back to 257. A character that ends
        // exactly at the cut is kept.
        size_t start = n;
        while (start > 0 && (uint8_t(out[start - 1]) & 0xC0) == 0x80)
            --start;
        size_t lead = start > 0 ? start - 1 : 0;
        uint8_t c = uint8_t(out[lead]);
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (n - lead < need)
            n = lead;
    }
    out[n] = 0;
}

// ---- the command link ----

LViewCommandLink::LViewCommandLink(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewButtonBase(parent, id, rect, 0)
{
}

int32_t LViewCommandLink::FitToWidth(int32_t width)
{
    // The three insets are the left edge, the gap between arrow and text, and the right edge. With
    // insets of 10 and an arrow of 40, a width of 400 leaves 330 for the text. Paint uses the
    // rectangles set here, so the link must be fitted before it is drawn.
    float textWidth = float(width) - (3 * insetX + arrowWidth);
    captionRect[2] = captionRect[0] + textWidth;
    descriptionRect[2] = descriptionRect[0] + textWidth;
    if (entry) {
        char text[260];
        StripAmpersands(entry->caption, text);
        captionRect[3] = captionRect[1] + WrappedHeight(captionFont, text, textWidth);
        StripAmpersands(entry->description, text);
        descriptionRect[3] = descriptionRect[1] + WrappedHeight(descriptionFont, text, textWidth);
    }
    // Rounded up so that the whole-pixel row never cuts the text: insets of 8, a caption of 20.3
    // and a description of 15 make 51.3, answered as 52.
    float h = 2 * insetY + (captionRect[3] - captionRect[1]) + (descriptionRect[3] - descriptionRect[1]);
    return int32_t(std::ceil(h));
}

void LViewCommandLink::Paint(LPaintContext& c)
{
    // Pressed wins over hover. Being selected does not change the fill, only the frame below.
    const LGuiColor& back = pressed ? pressedFill : hover ? hoverFill : fill;
    c.FillRect(Opaque(back), bounds.x1, bounds.y1, bounds.Width(), bounds.Height());
    if (selected || hover) {
        const LGuiColor& frame = pressed ? pressedFrame : selected ? selectedFrame : hoverFrame;
        // The half pixel puts the centre of the stroke inside the edge pixels, so the line stays
        // sharp and within the bounds: edges at 10 and 50 give lines at 10.5 and 49.5.
        float x1 = std::floor(bounds.x1) + 0.5f, y1 = std::floor(bounds.y1) + 0.5f;
        float x2 = std::floor(bounds.x2) - 0.5f, y2 = std::floor(bounds.y2) - 0.5f;
        c.StrokeRect(x1, y1, x2, y2, Opaque(frame), nullptr);
    }
    if (entry) {
        c.SelectFont(captionFont);
        float ax = bounds.x1 + insetX, ay = bounds.y1 + insetY;
        const float arrowBox[4] = {ax, ay, ax + arrowWidth, ay + arrowHeight};
        const int arrowFormat[4] = {0, 1, 0, 0};
        c.DrawTextInRect(kArrow, arrowBox, arrowFormat, Opaque(linkText));

        float ox = ax + arrowWidth + insetX, oy = ay;
        const int textFormat[4] = {0, 0, 1, 0};
        char text[260];
        StripAmpersands(entry->caption, text);
        const float cap[4] = {ox + captionRect[0], oy + captionRect[1], ox + captionRect[2],
                              oy + captionRect[3]};
        c.DrawTextInRect(text, cap, textFormat, Opaque(linkText));

        c.SelectFont(descriptionFont);
        StripAmpersands(entry->description, text);
        // The description starts where the caption ends, so a caption that wraps to a second line
        // pushes it down. Only the height of descriptionRect counts here, not its own top.
        float dy = cap[3];
        const float desc[4] = {ox + descriptionRect[0], dy, ox + descriptionRect[2],
                               dy + (descriptionRect[3] - descriptionRect[1])};
        c.DrawTextInRect(text, desc, textFormat, Opaque(linkText));
    }
    PaintFocusCue(c);
}

uint32_t LViewCommandLink::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    // Both queries write one byte through the pointer in the value, so a zero value is refused.
    // Answering 1 to kWantsReturn claims Return for the link, and OnInput turns it into
    // kActivated.
    case kWantsReturn:
    case kGetSelected:
        if (!m.value)
            return kPayloadError;
        *static_cast<uint8_t*>(m.Pointer()) = m.code == kWantsReturn ? 1 : (selected ? 1 : 0);
        return kHandled;
    case kSetSelected: {
        bool on = m.value != 0;
        // A repaint needs a real change, but the focus is requested on each select, even for a
        // link that is already selected.
        if (on != selected) {
            selected = on;
            Invalidate();
        }
        // The selected link is the one the keys act on.
        if (on)
            SetFocus(handle, true);
        return kHandled;
    }
    default:
        return LViewButtonBase::HandleEvent(m);
    }
}

uint32_t LViewCommandLink::OnInput(LTypedValue& m)
{
    switch (m.code) {
    case kKeyDown:
        switch (KeyOf(uint32_t(m.value))) {
        case LinkKey::Up:
            Notify(kUp);
            return kHandled;
        case LinkKey::Down:
            Notify(kDown);
            return kHandled;
        case LinkKey::Return:
            Notify(kActivated);
            return kHandled;
        case LinkKey::None:
            return LViewButtonBase::OnInput(m);
        }
        return kNotHandled;
    case kLButtonDown:
        // No capture: the release belongs to the link under the pointer.
        pressed = true;
        Invalidate();
        // The press selects this link in the dialog before the release arrives; OnChildCommand
        // accepts kActivated just from the selected link.
        Notify(kPressed);
        return kHandled;
    case kLButtonUp:
        pressed = false;
        Invalidate();
        Notify(kActivated);
        return LViewButtonBase::OnInput(m);
    default:
        return LViewButtonBase::OnInput(m);
    }
}

// ---- layout cells ----

LViewTextCell::LViewTextCell(LViewLabel* label, int32_t id)
    : LControlLayoutViewCell(id, 0, 0, 100, 0, 0, 0), label(label)
{
}

void LViewTextCell::FitToWidth(int32_t width)
{
    // Narrower text wraps to more lines, so the row's least height is known only once the width
    // is.
    if (label)
        minHeight = label->GetHeightForWidth(width);
}

LViewCommandLinkCell::LViewCommandLinkCell(LViewCommandLink* link, int32_t id)
    : LControlLayoutViewCell(id, 0, 0, 100, 0, 0, 0), link(link)
{
}

void LViewCommandLinkCell::FitToWidth(int32_t width)
{
    if (link)
        minHeight = link->FitToWidth(width);
}

// ---- the dialog ----

TaskDialog::TaskDialog(LWindow* owner, const char* windowTitle, const char* heading, const char* content,
                       const TaskDialogButton* buttons, int32_t defaultId)
    : owner(owner), windowTitle(windowTitle), heading(heading), content(content), buttons(buttons),
      defaultId(uint32_t(defaultId))
{
    // The dark face the control views are drawn for.
    background = viewcolours::Rgb(0x22, 0x22, 0x28);
    // The table must end with an entry whose id is zero or negative, or the count runs past its
    // end. A null table gives no links. The table and the texts are kept as pointers and have to
    // outlive the dialog.
    if (buttons)
        while (buttons[buttonCount].id > 0)
            ++buttonCount;
}

uint32_t TaskDialog::HandleEvent(LTypedValue& m)
{
    // Answered as handled without being applied, so the colour set in the constructor stays.
    if (m.code == viewmsg::kSetBackground)
        return viewmsg::kHandled;
    return LViewDialog::HandleEvent(m);
}

int32_t TaskDialog::Run()
{
    // Nothing is shown in an unattended run; the answer is reported and returned at once. A
    // default id of 0, or one that no entry has, counts as cancelled.
    if (IsUnattendedRun()) {
        // Its default choice, as Return would give; without one, cancelled.
        const int32_t index = defaultId ? IndexOf(defaultId) : -1;
        const std::string what = std::string(heading ? heading : "") +
                                 (index >= 0 && buttons[index].caption
                                      ? std::string(" (answered \"") + buttons[index].caption + "\")"
                                      : std::string(" (not shown, cancelled)"));
        ReportUnattendedAnswer(CurrentUnattendedSubject(), what);
        return index >= 0 ? int32_t(defaultId) : -1;
    }
    bool ok = RunViewDialogModal(this, owner, width, height);
    // The cancel button leaves kCmdCancel in result, which becomes -1 here. An entry using that
    // same id would therefore be reported as cancelled.
    if (!ok || result == uint32_t(kCmdCancel))
        return -1;
    return int32_t(result);
}

int32_t TaskDialog::IndexOf(uint32_t id) const
{
    // Counted entries have positive ids, so neither 0 nor kNoResult finds one. If two entries
    // share an id, the first is taken.
    for (int32_t i = 0; i < buttonCount; ++i)
        if (uint32_t(buttons[i].id) == id)
            return i;
    return -1;
}

int32_t TaskDialog::IndexOfLinkView(int32_t viewId) const
{
    // Link views are numbered from 200 in table order: view 202 is entry 2, while the cancel view
    // 111 gives a negative index and so -1.
    int32_t i = viewId - kFirstLinkId;
    return i >= 0 && i < buttonCount ? i : -1;
}

LViewCommandLink* TaskDialog::LinkAt(int32_t index) const
{
    // Takes the -1 of IndexOf as it comes, so callers can chain the two and test just the pointer.
    if (index < 0 || index >= buttonCount)
        return nullptr;
    return dynamic_cast<LViewCommandLink*>(layoutOwner.FindChild(kFirstLinkId + index));
}

void TaskDialog::SelectButton(uint32_t id)
{
    auto send = [this](int32_t index, bool on) {
        if (LViewCommandLink* link = LinkAt(index)) {
            LTypedValue m(kSetSelected, on ? 1 : 0, 0);
            link->HandleEvent(m);
        }
    };
    // Off comes before on: when the id is already the result, the same link is cleared and then
    // set again, and the other order would leave it unselected.
    send(IndexOf(result), false);
    send(IndexOf(id), true);
    result = id;
    // A link chosen by key while the content scrolls comes into view.
    LViewCommandLink* link = LinkAt(IndexOf(id));
    if (!scrollable || !link)
        return;
    // The offset is zero or negative as the content moves up. At -100 with 300 visible, 100 to 400
    // is in view; a link from 380 to 450 then needs -150, which puts its bottom on the lower edge.
    // A link above the view is aligned with the top instead.
    float top = float(-contentOffsetY), visible = ClientRect().Height();
    int32_t offset = contentOffsetY;
    if (link->bounds.y1 < top)
        offset = -int32_t(link->bounds.y1);
    else if (link->bounds.y2 > top + visible)
        offset = -int32_t(std::ceil(link->bounds.y2 - visible));
    if (offset != contentOffsetY) {
        LTypedValue m(kSetContentOffsetY, uint64_t(int64_t(offset)), 0);
        HandleEvent(m);
    }
}

void TaskDialog::BuildLayout()
{
    if (!host)
        return;
    host->SetTitle(windowTitle ? windowTitle : "");

    layout.Reset(&layoutOwner);
    int32_t marginX = UnitsToPixelsX(1.75f), marginY = UnitsToPixelsY(0.875f);
    bottomMarginPixels = marginY;
    LControlLayoutTable* inner = layout.AddMarginTable(marginX, marginY, marginX, marginY);
    auto row = [inner](LControlLayoutCell* cell) {
        inner->BeginRow();
        inner->AddCell(cell);
        inner->EndRow();
    };
    auto spacer = [&](float units) { row(new LControlLayoutCell(0, UnitsToPixelsY(units), 100, 0)); };
    // The views start with empty boxes. Each layout cell carries the id of its view, and the
    // positions come when FitToContent places the layout.
    const LViewBox none{0, 0, 0, 0};
    float big = float(UnitsToPixelsY(1.25f)), normal = float(UnitsToPixelsY(1.0f));

    LViewLabel* head = AddLabelView(kHeadingId, none);
    SendText(head, kSetCaption, heading);
    LTypedValue centred(kSetVerticalAlign, 1, 0);
    head->HandleEvent(centred);
    SendFont(head, SystemFont(big));
    SendColour(head, kSetTextColour, 255, 255, 255);
    row(new LViewTextCell(head, kHeadingId));
    spacer(0.5f);

    LViewLabel* body = AddLabelView(kContentId, none);
    SendText(body, kSetCaption, content);
    body->HandleEvent(centred);
    SendColour(body, kSetTextColour, 205, 205, 205);
    row(new LViewTextCell(body, kContentId));
    spacer(0.5f);

    float space = 0;
    {
        LPaintContext measure;
        measure.SelectFont(SystemFont(big));
        float w = 0;
        const float box[4] = {0, 0, 0, 0};
        // The height of one space in the caption font is the height of one line, which keeps the
        // arrow beside the first line of a wrapped caption.
        measure.MeasureText(&w, &space, " ", box, LDrawTextFormat{0, 0, 0, 0, 0, true, 0.0f});
    }
    for (int32_t i = 0; i < buttonCount; ++i) {
        auto* link = AddChild<LViewCommandLink>(kFirstLinkId + i, none);
        link->captionFont = SystemFont(big);
        link->descriptionFont = SystemFont(normal);
        link->insetX = float(UnitsToPixelsX(1.0f));
        link->insetY = float(UnitsToPixelsY(0.8f));
        link->arrowWidth = float(UnitsToPixelsX(4.0f));
        link->arrowHeight = space;
        link->entry = &buttons[i];
        row(new LViewCommandLinkCell(link, kFirstLinkId + i));
    }

    // Has to follow the loop, since SelectButton looks the link views up. Without a default the
    // first entry is selected. A default that no entry has highlights nothing but is still stored
    // as the result.
    SelectButton(defaultId != 0 ? defaultId : buttonCount > 0 ? uint32_t(buttons[0].id) : 0u);

    // This flag just leaves out the separator and the button. Whether the dialog may be cancelled
    // is answered separately by ValidateCancel.
    if (cancelRow) {
        spacer(0.5f);
        AddSeparatorView(kSeparatorId, none);
        row(new LControlLayoutViewCell(kSeparatorId, 0, 1, 100, 0, 0, 0));
        spacer(0.875f);
        LControlLayoutTable* buttonsRow = inner->AddNestedTable(&layoutOwner);
        buttonsRow->BeginRow();
        buttonsRow->AddCell(new LControlLayoutCell(0, 0, 100, 0));
        buttonsRow->AddCell(
            new LControlLayoutViewCell(kCancelId, UnitsToPixelsX(12.0f), UnitsToPixelsY(1.75f), 0, 0, 0, 0));
        buttonsRow->EndRow();
        LViewButton* cancel = AddButtonView(kCancelId, none);
        SendText(cancel, kSetCaption, closeCaption ? "Close" : "Cancel");
    }

    // The height is 0 unless the caller sets one, so the window normally starts empty and
    // FitToContent gives it its real height.
    SetClientSize(float(UnitsToPixelsX(width)), float(UnitsToPixelsY(height)));
    host->CenterOnOwner();
    OnHostAttached(host->nsWindow ? intptr_t(reinterpret_cast<uintptr_t>(host->nsWindow.get()))
                                  : intptr_t(-1));
    // Set last, so a FitToContent call that comes while the rows are still being added does
    // nothing.
    built = true;
}

void TaskDialog::FitToContent()
{
    if (!built)
        return;
    int32_t w = int32_t(std::lround(bounds.Width())), h = int32_t(std::lround(bounds.Height()));
    // The first pass wraps the text at the current width, which gives the minHeight read next.
    layout.Place(0, 0, w, h);
    int32_t needed = layout.minHeight;
    // A window that already has a height keeps it and scrolls: 340 needed in 300 turns the bars
    // on. At height 0 this is skipped and the window grows below.
    if (h >= 1 && needed > h) {
        // Beside the vertical bar, so the content needs no horizontal one.
        SetScrollable(true);
        bottomMargin = bottomMarginPixels;
        // The bar takes width from the text, which may then wrap to more lines, so the layout is
        // placed again before the bars are laid out.
        layout.Place(0, 0, std::max(0, w - BarThickness()), h);
        LayoutScrollBars(this);
        return;
    }
    // A height of 0 means automatic. The bounds are changed before SetClientSize, so a fit caused
    // by the resize finds the needed height in place and stops.
    if (std::fabs(height) < FLT_EPSILON && needed != h) {
        bounds.y2 = bounds.y1 + float(needed);
        SetClientSize(float(w), float(needed));
        // Centred at the size it is shown with, not the empty one it was built at.
        if (host && !host->IsShown())
            host->CenterOnOwner();
    }
}

void TaskDialog::OnChildCommand(int32_t childId, uint64_t kind)
{
    if (childId == kCancelId) {
        // The dialog ends with kCmdOK here too; Run recognises the cancel by result alone.
        result = uint32_t(kCmdCancel);
        EndDialog(uint32_t(kCmdOK));
        return;
    }
    // The scroll bars use the two ids after the dialog's own, the vertical one first. They are
    // looked for only while the content scrolls.
    if (scrollable && (childId == id + 1 || childId == id + 2)) {
        childId == id + 1 ? ScrollVertically() : ScrollHorizontally();
        return;
    }
    int32_t i = IndexOfLinkView(childId);
    if (i < 0) {
        LViewDialog::OnStandardCommand(childId, kind);
        return;
    }
    switch (kind) {
    case kPressed:
        SelectButton(uint32_t(buttons[i].id));
        break;
    case kActivated:
        // Pressing one link and releasing over another does nothing: the press made the first one
        // the result, and the second one's id does not match it.
        if (uint32_t(buttons[i].id) == result)
            EndDialog(uint32_t(kCmdOK));
        break;
    case kUp:
        // The selection stops at the first and last link and does not wrap round.
        if (i >= 1)
            SelectButton(uint32_t(buttons[i - 1].id));
        break;
    case kDown:
        if (i + 1 < buttonCount)
            SelectButton(uint32_t(buttons[i + 1].id));
        break;
    default:
        break;
    }
}

uint32_t TaskDialog::OnInput(LTypedValue& m)
{
    // Comparing the focus before and after catches a move made by the base class as well as one
    // made by MoveFocus below.
    LHandle before = focusChild;
    uint32_t answer = LViewDialog::OnInput(m);
    if (answer != kHandled && m.code == kKeyDown) {
        LKey key = LKey::Raw(uint32_t(m.value));
        // Shift is taken out because it just reverses the direction; Tab with any other modifier
        // stays unhandled.
        uint8_t mods = key.Modifiers() & ~uint8_t(kLKeyShift >> 16);
        if (key.KeyCode() == platform::kKeyTab && mods == 0) {
            MoveFocus(this, !(key.Modifiers() & (kLKeyShift >> 16)), false);
            answer = kHandled;
        }
    }
    if (focusChild != before) {
        LView* now = table->Lookup(focusChild);
        // The focus may be on no live view, on a view nested deeper, or on the cancel button; none
        // of these changes the selection. A link that is already the result is skipped, so an
        // arrow key does not select it twice.
        int32_t i = IsSentinel(now) || now->parent != this ? -1 : IndexOfLinkView(now->id);
        if (i >= 0 && uint32_t(buttons[i].id) != result)
            SelectButton(uint32_t(buttons[i].id));
    }
    return answer;
}
