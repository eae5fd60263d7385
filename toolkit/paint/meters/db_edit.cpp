/*
 * Draws and drives a slider for a dB value with a range and a reference mark. Its numbers are
 * stored as associated data on the host view, where the static functions reach them by view and id
 * and the instance reads them for painting and mouse input. Create ties the edit's life to the
 * host: a destroyer object attached to the view deletes the edit when it goes. Drags and wheel
 * steps end in SetValue, which clamps, stores and redraws, and then report to the window by
 * command.
 */
#include "toolkit/paint/meters/db_edit.h"

#include "core/formats/rounding.h"

#include "platform/ui/cursor.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/system_font.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"
#include "platform/graphics/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

// The addresses of these objects are the keys, so their equal values do not matter, but each key
// must remain an object of its own.
const char kValueKey = 0;
const char kMinKey = 0;
const char kMaxKey = 0;
const char kReferenceKey = 0;
const char kCommandKey = 0;
const char kEditKey = 0;
const char kDestroyerKey = 0;

// The signed dB byte rule: at most 127, and -127 for anything at or below it.
signed char DbByte(int64_t v)
{
    v = std::min<int64_t>(v, 127);
    return static_cast<signed char>(v <= -127 ? -127 : v);
}

int64_t Stored(const platform::View* view, const char* key)
{
    return int64_t(LAssociatedData::GetData(view, key));
}

void Store(platform::View* view, const char* key, int64_t v)
{
    // Negative numbers travel as their unsigned 64-bit pattern; -36 is read back as -36 by the
    // cast in Stored.
    LAssociatedData::SetData(view, uint64_t(v), key);
}

platform::View* HostView(platform::View* view, int32_t id)
{
    return view ? LControl::Find(view, id) : nullptr;
}

void Fill(LPaintContext& c, int r, int g, int b, int x, int y, int w, int h)
{
    // Colour channels are given as 0 to 255 and moved to the high byte of 16 bits: 167 becomes
    // 42752.
    c.FillRectRGBA(uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), 255, float(x), float(y), float(w),
                   float(h));
}

} // namespace

std::atomic<int> LDBEdit::liveCount{0};

LDBEditDestroyer::~LDBEditDestroyer()
{
    if (pDbEdit) {
        // The view is going: the dB edit must not touch it again.
        pDbEdit->viewDying_ = true;
        delete pDbEdit;
    }
}

LDBEdit::LDBEdit()
{
    ++liveCount;
}

LDBEdit::~LDBEdit()
{
    font = LGuiFont();
    // After Create the member still points to the view but its reference has been given back. An
    // ordinary release by the member would then be one too many, so it is either emptied without
    // releasing or given a new reference first.
    if (viewNotCounted_ && view) {
        if (viewDying_) {
            // Forget the dying view without releasing it.
            new (&view) platform::Ref<platform::View>();
            // The mouse handler's pointers are cleared too, so that it cannot reach the dying
            // view.
            mouseHandler.view = nullptr;
            mouseHandler.window = nullptr;
        } else {
            view->Retain();
        }
    }
    --liveCount;
}

void LDBEdit::Detach()
{
    // Takes back the reference that Create returned before the base class detaches. Clearing the
    // flag then keeps the destructor from retaining a second time.
    if (viewNotCounted_ && view && !viewDying_)
        view->Retain();
    viewNotCounted_ = false;
    LPaintControl::Detach();
}

void LDBEdit::Create(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    platform::View* host = HostView(window->view.get(), id);
    if (!dynamic_cast<LCocoaPaintControlImpl*>(host))
        return;
    auto* edit = new LDBEdit;
    edit->Attach(window, id);
    // A missing view shows that Attach did not bind, so the edit is deleted before anything is
    // stored on the host.
    if (!edit->view) {
        delete edit;
        return;
    }
    // The view owns the edit; the edit's own reference would keep the view alive.
    edit->view->Release();
    edit->viewNotCounted_ = true;
    Store(host, &kEditKey, int64_t(reinterpret_cast<intptr_t>(edit)));
    auto destroyer = platform::MakeRef<LDBEditDestroyer>();
    destroyer->setDbEdit(edit);
    // From here the host's association decides how long the edit lives; the destroyer's destructor
    // deletes it.
    LAssociatedData::SetDataDirect(destroyer.get(), host, &kDestroyerKey);
    Store(host, &kMinKey, -36);
    Store(host, &kMaxKey, 12);
    Store(host, &kReferenceKey, 0);
    Store(host, &kValueKey, 0);
    // Until SetCommand changes it, the control's id is also the command sent; a command of 0 sends
    // nothing.
    Store(host, &kCommandKey, id);
    // The system font, 2 points smaller, at the backing scale.
    double s = std::max(1.0, GetBackingScaleFactor(window->view.get()));
    double points = platform::SystemFontSize();
    // The size is passed as a factor of the system size: with 13 points at scale 2, (13 - 2) x 2 /
    // 13 is about 1.69, which makes 22 pixels.
    LGuiFont::CreateVariant(&edit->font, nullptr, nullptr, 1, 1, 1, 1, float((points - 2) * s / points));
    double size = edit->font.font ? edit->font.font->PointSize() : (points - 2) * s;
    edit->fontPixelSize = RoundAddHalfTruncate(GetFontHeightScale() * size);
    edit->Redraw();
}

LDBEdit* LDBEdit::Get(platform::View* view, int32_t id)
{
    platform::View* host = HostView(view, id);
    // The association tells a host with an edit from other views, so the static functions do
    // nothing on a view that has none.
    if (!host || !host->HasAssociation(&kEditKey))
        return nullptr;
    return reinterpret_cast<LDBEdit*>(intptr_t(Stored(host, &kEditKey)));
}

void LDBEdit::SetRange(platform::View* view, int32_t id, const LdB<signed char>* min, const LdB<signed char>* max,
                       const LdB<signed char>* reference)
{
    LDBEdit* edit = Get(view, id);
    if (!edit)
        return;
    platform::View* host = HostView(view, id);
    // A null pointer leaves that number as it was. The stored value is not clamped to the new
    // range here; the next SetValue does that.
    if (min)
        Store(host, &kMinKey, DbByte(min->value));
    if (max)
        Store(host, &kMaxKey, DbByte(max->value));
    if (reference)
        Store(host, &kReferenceKey, DbByte(reference->value));
    edit->Redraw();
}

void LDBEdit::SetValue(platform::View* view, int32_t id, const LdB<signed char>* value)
{
    if (LDBEdit* edit = Get(view, id); edit && value)
        edit->SetValue(*value);
}

void LDBEdit::SetValueOrSilence(platform::View* view, int32_t id, const LdB<signed char>* value)
{
    LDBEdit* edit = Get(view, id);
    if (!edit || !value)
        return;
    if (!value->IsSilence()) {
        edit->SetValue(*value);
        return;
    }
    // Stored directly because SetValue would raise silence to the bottom of the range.
    Store(HostView(view, id), &kValueKey, LdB<signed char>::kSilence);
    edit->Redraw();
}

void LDBEdit::GetValue(LdB<signed char>* out, platform::View* view, int32_t id)
{
    if (!out)
        return;
    out->value = Get(view, id) ? DbByte(Stored(HostView(view, id), &kValueKey)) : 0;
}

void LDBEdit::GetRange(platform::View* view, int32_t id, LdB<signed char>* value, LdB<signed char>* min,
                       LdB<signed char>* max, LdB<signed char>* reference)
{
    platform::View* host = Get(view, id) ? HostView(view, id) : nullptr;
    // Null outputs are skipped, and without an edit the others receive 0.
    auto read = [host](LdB<signed char>* out, const char* key) {
        if (out)
            out->value = host ? DbByte(Stored(host, key)) : 0;
    };
    read(value, &kValueKey);
    read(min, &kMinKey);
    read(max, &kMaxKey);
    read(reference, &kReferenceKey);
}

void LDBEdit::SetCommand(platform::View* view, int32_t id, int32_t command)
{
    if (Get(view, id))
        Store(HostView(view, id), &kCommandKey, command);
}

void LDBEdit::SetValue(LdB<signed char> value)
{
    if (!view)
        return;
    int64_t lo = Stored(view.get(), &kMinKey), hi = Stored(view.get(), &kMaxKey);
    // The lower limit is applied last, so a range whose maximum lies below its minimum gives the
    // minimum. No command is sent from here, which lets an owner set the value without being
    // called back.
    int64_t v = std::max<int64_t>(lo, std::min<int64_t>(value.value, hi));
    Store(view.get(), &kValueKey, DbByte(v));
    Redraw();
}

bool LDBEdit::Usable() const
{
    return view && view->IsEnabled();
}

double LDBEdit::Scale() const
{
    return backingScale;
}

void LDBEdit::FrameSize(double* w, double* h) const
{
    platform::Rect f = view ? view->Frame() : platform::Rect{};
    *w = f.width;
    *h = f.height;
}

void LDBEdit::Paint(LPaintContext& c)
{
    if (!view)
        return;
    double s = Scale(), W, H;
    FrameSize(&W, &H);
    int p = int(2 * s), kw = int(8 * s);
    // The travel leaves out 10 points, a pad of 2 and the knob's 8; the height leaves out a pad of
    // 2 above and below. Both are in pixels after scaling.
    int T = RoundAddHalfTruncate(s * (W - 10)), Hb = RoundAddHalfTruncate(s * (H - 4));
    int v = int(Stored(view.get(), &kValueKey)), lo = int(Stored(view.get(), &kMinKey));
    int hi = int(Stored(view.get(), &kMaxKey)), r = int(Stored(view.get(), &kReferenceKey));

    bool wasAntialias = c.antialias;
    // Without smoothing the fills keep hard pixel edges. The caller's setting is put back at the
    // end.
    c.antialias = false;
    Fill(c, 167, 174, 166, int(c.area.x), int(c.area.y), int(std::ceil(c.area.width)),
         int(std::ceil(c.area.height)));
    int end = p;
    // An empty range has no scale: the knob stays at the pad.
    if (hi > lo) {
        // Pixels per dB, at least 1. For W = 106 at scale 1 and the range -36 to 12, the travel is
        // 96 and k is 2. The reference 0 lies at 72 and a value of 6 ends at 84.
        float k = std::max(1.0f, float(T) / float(hi - lo));
        int refX = int(float(r - lo) * k);
        int d = int(float(v - r) * k);
        // Above the reference the bar is green up to the mark and red beyond it; below, one green
        // bar ends at the value. At or under the minimum there is no bar and the knob rests at the
        // pad.
        if (v > r) {
            Fill(c, 102, 153, 51, p, p, refX, Hb);
            Fill(c, 153, 204, 102, 2 * p, 2 * p, refX - 2 * p, Hb - 2 * p);
            Fill(c, 135, 10, 22, refX, p, d + p, Hb);
            Fill(c, 192, 0, 85, refX + p, 2 * p, d - 3 * p, Hb - 2 * p);
            end = refX + d;
        } else if (v > lo) {
            int x1 = refX + d;
            Fill(c, 102, 153, 51, p, p, x1, Hb);
            Fill(c, 153, 204, 102, 2 * p, 2 * p, x1 - p, Hb - 2 * p);
            end = x1 + p;
        }
    }
    // With k held at 1 a wide range can outgrow a narrow view, so the knob stops at the end of the
    // travel. OnMouseMove uses this position for its hit test.
    knobX = std::min(end, T);
    Fill(c, 0, 150, 255, knobX, p, kw, Hb);
    Fill(c, 118, 214, 255, knobX + p, 2 * p, kw - 2 * p, Hb - 2 * p);

    char text[260];
    // The label goes through DbByte, so a stored number below -127 reads as -127dB.
    std::snprintf(text, sizeof text, "%ddB", int(DbByte(v)));
    font.SetPixelSize(fontPixelSize);
    c.savedFont = c.font;
    c.font.SetSystemFont(fontPixelSize, 400);
    float x = float(RoundAddHalfTruncate(2.0 * (window ? window->charWidthPixels : 8)) + p);
    c.DrawText(text, 0, 0, 0, 0, true, x, float(Hb / 4), 100000.0f, 100000.0f);
    c.antialias = wasAntialias;
}

void LDBEdit::OnMouseMove(int x, int)
{
    if (!Usable())
        return;
    double s = Scale(), W, H;
    FrameSize(&W, &H);
    if (!dragging) {
        // The tested width is that of the painted knob. A position of 0 never matches.
        bool overKnob = 1 <= knobX && knobX <= x && x < knobX + int(8 * s);
        platform::Cursor::Set(overKnob ? platform::Cursor::Kind::OpenHand : platform::Cursor::Kind::Arrow);
        return;
    }
    int xs = x - int(2 * s);
    int S = RoundAddHalfTruncate(s * (W - 4));
    // A view too narrow to drag over keeps its value.
    if (S <= 0)
        return;
    int64_t lo = Stored(view.get(), &kMinKey), hi = Stored(view.get(), &kMaxKey);
    int64_t product = (hi - lo) * xs;
    // Adding half the divisor with the product's sign rounds to the nearest step, as integer
    // division truncates. With S = 100, a span of 48 and xs = 52, 2496 + 50 over 100 gives 25,
    // which is -11 for a minimum of -36.
    int64_t n = (product + (product < 0 ? -(S / 2) : S / 2)) / S;
    int64_t next = n <= 0 ? lo : std::min(lo + n, hi);
    SetValue(LdB<signed char>(DbByte(next)));
    Redraw();
    int32_t command = int32_t(Stored(view.get(), &kCommandKey));
    // A drag reports each move it handles, even when the rounded value stays the same.
    if (command != 0 && window) {
        window->OnCommand(command, 0);
        platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
    }
}

void LDBEdit::OnLButtonDown(int x, int y)
{
    if (!Usable())
        return;
    // Set before the move is passed on, so that the press itself moves the value to the pointer.
    dragging = true;
    SetCapture();
    OnMouseMove(x, y);
}

void LDBEdit::OnLButtonUp(int x, int y)
{
    // Ends the drag without asking Usable, so a control disabled while dragging still gives up the
    // capture.
    dragging = false;
    double s = Scale(), W = 0, H = 0;
    FrameSize(&W, &H);
    if (x < 0 || y < 0)
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    else if (x <= RoundAddHalfTruncate(s * W) && y <= RoundAddHalfTruncate(s * H)) {
        if (Usable())
            platform::Cursor::Set(platform::Cursor::Kind::OpenHand);
    } else {
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    }
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    // Capture is released only when this control holds it; another control's capture stays.
    if (capture.GetCapture() == &mouseHandler)
        capture.ReleaseCapture();
}

void LDBEdit::OnMouseLeave()
{
    // The pointer may leave the view during a drag; capture and cursor are kept until the button
    // is released.
    if (dragging)
        return;
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    if (capture.GetCapture() == &mouseHandler)
        capture.ReleaseCapture();
}

void LDBEdit::OnMouseWheel(int, int, int delta)
{
    if (!view)
        return;
    int64_t lo = Stored(view.get(), &kMinKey), hi = Stored(view.get(), &kMaxKey);
    int64_t v = Stored(view.get(), &kValueKey);
    // About a twentieth of the range, at least 1 dB: a span of 48 gives 24 x 0.1, truncated to 2,
    // so a delta of 5 moves the value by 2.
    int step = std::max(int(float((hi - lo) / 2) * 0.1f), 1);
    int64_t moved = v + std::clamp<int64_t>(delta, -step, step);
    // std::clamp needs ordered limits, hence the larger of the two as the upper one.
    moved = std::clamp<int64_t>(moved, lo, std::max(lo, hi));
    SetValue(LdB<signed char>(DbByte(moved)));
    // The owner's paired fields follow a wheel step as they follow a drag.
    int32_t command = int32_t(Stored(view.get(), &kCommandKey));
    // Unlike a drag, a wheel step that changes nothing, such as one at the end of the range, sends
    // no command.
    if (moved != v && command != 0 && window)
        window->OnCommand(command, 0);
}
