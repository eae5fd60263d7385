/*
 * Lets the user type a time in four number fields and hands it back in milliseconds.
 * RunTimeEntryPopup splits the bounds and the value into parts, opens the window and steps the run
 * loop until the window is gone. Create builds the fields from those parts, so they must be set
 * before the window is created. Each text change arrives in OnCommand as 1011 to 1014 and goes to
 * LimitField, which keeps valueParts within the bounds; OnDestroy joins the parts again into
 * valueMs.
 */
#include "editor/filewindow/time_entry_popup.h"

#include "core/formats/rounding.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/window.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kCaptionIds[4] = {1201, 1202, 1203, 1204};
constexpr const char* kCaptions[4] = {" hr:", " min:", " sec:", " ms:"};
constexpr int32_t kSeparatorIds[3] = {1101, 1102, 1103};
constexpr const char* kSeparators[3] = {":", ":", "."};

// Leading decimal digits; anything else reads as 0.
uint32_t ReadNumber(const char* text)
{
    uint64_t v = 0;
    // The cap is applied at each digit in 64 bits, so a long number cannot wrap: "99999999999"
    // reads as 4294967295, and "12a" reads as 12.
    for (const char* p = text; *p >= '0' && *p <= '9' && p - text < 260; ++p)
        v = std::min<uint64_t>(v * 10 + uint64_t(*p - '0'), 0xFFFFFFFFu);
    return uint32_t(v);
}

// Negative when a < b over the first n parts, 0 when equal, positive when above.
int CompareParts(const uint32_t* a, const uint32_t* b, int n)
{
    // The largest unit comes first, so the first difference decides: {1, 30} is below {2, 0}. With
    // n of 0 the result is 0.
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

void AddLabel(LWindow* window, int32_t id, const char* text, double scale, int x, int y, int width, int height)
{
    // The caller works in pixels and the view's frame is in points: x of 44 at a scale of 2
    // becomes 22.
    auto label = platform::MakeRef<platform::TextLabel>(
        platform::Rect{x / scale, y / scale, width / scale, height / scale});
    label->SetTag(id);
    label->SetText(text);
    label->darkTheme = window->darkTheme;
    controls_detail::AddToWindow(window, label.get());
}

// The window whose content holds the view.
LWindow* WindowOfView(platform::View* view)
{
    // The search starts at the view itself and stops at the nearest ancestor bound to a window; a
    // null view gives null.
    for (platform::View* v = view; v; v = v->Superview())
        if (LWindow* w = GetBoundWindow(v))
            return w;
    return nullptr;
}

} // namespace

void SplitTimeParts(int64_t t, uint32_t parts[4])
{
    // A negative time counts as 0. Otherwise 3723004 gives 1, 2, 3 and 4, and 25 hours stay 25.
    if (t < 0)
        t = 0;
    parts[0] = uint32_t(t / 3600000);
    parts[1] = uint32_t(t / 60000 % 60);
    parts[2] = uint32_t(t / 1000 % 60);
    parts[3] = uint32_t(t - t / 1000 * 1000);
}

TimeEntryPopup::TimeEntryPopup() = default;

TimeEntryPopup::~TimeEntryPopup()
{
    // OnDestroy removes the handler too, so RemoveKeyHandler can run twice for one pop-up.
    RemoveKeyHandler();
}

platform::View* TimeEntryPopup::Field(int32_t id) const
{
    return view ? LControl::Find(view.get(), id) : nullptr;
}

int32_t TimeEntryPopup::FocusedField() const
{
    platform::View* focus = nsWindow ? nsWindow->FirstResponder() : nullptr;
    // The focus is tested for null first, because a missing field is null as well and would
    // otherwise match.
    for (int32_t id = kTimeEntryHours; id <= kTimeEntryMilliseconds; ++id)
        if (focus && focus == Field(id))
            return id;
    return 0;
}

void TimeEntryPopup::Create()
{
    const double dux = charWidthPixels, duy = charHeightPixels;
    const double scale = view ? GetBackingScaleFactor(view.get()) : 1.0;
    SetClientSize(this, RoundAddHalfTruncate(25.4 * dux), RoundAddHalfTruncate(4 * duy), false);

    const int x0 = RoundAddHalfTruncate(2 * dux);
    // With dux at 10 a field is 37 wide and the next one starts 52 further on (44 plus 8), so the
    // fields begin at 20, 72, 124 and 176. The last is 61 wide and ends at 237 of the 254
    // available.
    const int fw = RoundAddHalfTruncate(3.7 * dux);
    const int fieldPitch = int(1.2 * fw);
    const int sw = RoundAddHalfTruncate(0.3 * dux);
    const int separatorPitch = int(2.8 * sw);
    const int captionWidth = RoundAddHalfTruncate(5 * dux);
    const int captionHeight = RoundAddHalfTruncate(duy);
    const int co = RoundAddHalfTruncate(0.8 * dux);
    const int cy = RoundAddHalfTruncate(0.94 * duy) - RoundAddHalfTruncate(0.3 * duy);
    const int fy = cy + RoundAddHalfTruncate(1.3 * duy);
    const int fh = RoundAddHalfTruncate(1.5 * duy);

    // The hours field takes as many digits as the largest hour needs, up to three: a maximum of 12
    // hours gives 2.
    const uint32_t hourLength = maximumParts[0] < 10 ? 1 : maximumParts[0] < 100 ? 2 : 3;
    const uint32_t lengths[4] = {hourLength, 2, 2, 3};
    int x = x0;
    for (int i = 0; i < 4; ++i) {
        int32_t id = kTimeEntryHours + i;
        int width = i == 3 ? int(1.65 * fw) : fw;
        LTextInput::CreateAt(this, id, kTextInputNumbersOnly, int(x / scale), int(fy / scale), int(width / scale),
                             int(fh / scale));
        LTextInput::SetMaxLength(this, id, lengths[i]);
        LTextInput::SetCommand(this, id, &kCommandKeyTextChange, 1011 + i);
        int captionX = i == 3 ? x + co / 2 : x - co;
        AddLabel(this, kCaptionIds[i], kCaptions[i], scale, captionX, cy, captionWidth, captionHeight);
        if (i < 3) {
            AddLabel(this, kSeparatorIds[i], kSeparators[i], scale, x + fieldPitch, fy, sw, fh);
            x += fieldPitch + separatorPitch;
        }
    }

    // Leading fields that cannot hold anything but 0 are disabled from the left.
    for (int i = 0; i < 4 && maximumParts[i] == 0; ++i)
        if (platform::View* f = Field(kTimeEntryHours + i))
            f->SetEnabled(false);

    // While the flag is set OnCommand ignores text changes, so filling the fields does not run
    // LimitField on them.
    rewriting_ = true;
    for (int i = 0; i < 4; ++i) {
        char text[16];
        snprintf(text, sizeof text, "%u", valueParts[i]);
        LTextField::SetText(this, kTimeEntryHours + i, text);
    }
    rewriting_ = false;
    for (int i = 0; i < 4; ++i) {
        platform::View* f = Field(kTimeEntryHours + i);
        if (f && f->IsEnabled() && nsWindow) {
            nsWindow->MakeFirstResponder(f);
            break;
        }
    }
    InstallKeyHandler();
    // Reset last, so that nothing done while building counts as a change by the user.
    changed = 0;
}

void TimeEntryPopup::LimitField(int index)
{
    char text[260];
    LTextField::GetText(this, kTimeEntryHours + index, text, sizeof text);
    uint32_t v = ReadNumber(text);
    // Compared before limiting: typing 99 over 59 marks a change even though the field goes back
    // to 59.
    if (v != valueParts[index])
        changed = 1;
    if (index == 0) {
        v = std::min(std::max(v, minimumParts[0]), maximumParts[0]);
    } else {
        // A bound limits this field only while all larger units equal that bound's. With a maximum
        // of 1:30:00.000 and 1 in the hours, 45 minutes become 30; with 0 in the hours 45 stays.
        if (CompareParts(valueParts, maximumParts, index) == 0)
            v = std::min(v, maximumParts[index]);
        if (CompareParts(valueParts, minimumParts, index) == 0)
            v = std::max(v, minimumParts[index]);
        // Milliseconds need no cap here, since their field takes at most three digits.
        if (index < 3)
            v = std::min(v, 59u);
    }
    valueParts[index] = v;
    char limited[16];
    snprintf(limited, sizeof limited, "%u", v);
    // An empty field stays empty while the user retypes; it counts as 0.
    if (text[0] && strcmp(text, limited) != 0) {
        // Leading zeros go as well: "05" is rewritten as "5".
        rewriting_ = true;
        LTextField::SetText(this, kTimeEntryHours + index, limited);
        rewriting_ = false;
    }
}

void TimeEntryPopup::OnCommand(int command, int extra)
{
    if (command >= 1011 && command <= 1014) {
        if (!rewriting_)
            LimitField(command - 1011);
        return;
    }
    // The next field is found by adding 1, so the field ids must stay consecutive. Fields are
    // disabled only from the left, so the one after an enabled field is enabled too.
    if (command == kTimeEntryReturn) {
        int32_t focused = FocusedField();
        if (focused == kTimeEntryMilliseconds)
            EndDialog(kCmdOK);
        else if (focused && nsWindow)
            nsWindow->MakeFirstResponder(Field(focused + 1));
        return;
    }
    LWindow::OnCommand(command, extra);
}

bool TimeEntryPopup::TranslateKey(LKey key)
{
    // The character is tested besides the key code, so another key that yields a carriage return
    // counts as well.
    if (key.KeyCode() == platform::kKeyReturn || key.Character() == '\r') {
        OnCommand(kTimeEntryReturn, 0);
        return true;
    }
    return LModelessKeyDialog::TranslateKey(key);
}

void TimeEntryPopup::OnDestroy()
{
    // In 64 bits: past 596 hours the sum no longer fits 32.
    valueMs = int64_t(valueParts[0]) * 3600000 + int64_t(valueParts[1]) * 60000 + int64_t(valueParts[2]) * 1000 +
              int64_t(valueParts[3]);
    RemoveKeyHandler();
}

bool RunTimeEntryPopup(TimeEntryPopup* popup, platform::View* ownerView, int64_t minimumMs, int64_t valueMs,
                       int64_t maximumMs)
{
    popup->minimumMs = minimumMs;
    popup->maximumMs = maximumMs;
    popup->valueMs = valueMs;
    SplitTimeParts(minimumMs, popup->minimumParts);
    SplitTimeParts(maximumMs, popup->maximumParts);
    SplitTimeParts(valueMs, popup->valueParts);

    LWindow* owner = WindowOfView(ownerView);
    if (!LWindow::CreateTopLevelWindow(popup, 1, 1, platform::kStyleBorderless, true, ownerView))
        return false;
    int x = 0, y = 0;
    if (owner && ownerView)
        owner->GetViewScreenPosition(ownerView, &x, &y);
    else
        popup->GetScreenPosition(&x, &y);
    // A failed show may already have ended the window, so it is destroyed only if it is still
    // alive.
    if (!popup->ShowAsPopupPanel(owner, x, y)) {
        if (popup->IsAlive())
            popup->DestroyWindow();
        return false;
    }
    // The pop-up object must outlive this loop, which handles events until the window has closed.
    while (popup->IsAlive())
        platform::RunLoop::Step(true);
    return true;
}
