/*
 * Reads typed payloads out of view messages, builds the fallback objects that stand in for a
 * missing view or parent, and gives every view its default behaviour. A view does little alone:
 * commands, redraw requests, unit conversion, focus and capture go through LiveParent to the
 * parent, which may pass them further up. Without a live parent the chain ends quietly in zero,
 * false or nothing. Messages enter through HandleEvent, which checks the payload before copying it
 * and may change bounds, colours or visibility, causing redraw requests to climb the same chain.
 */
#include "toolkit/paint/views/view.h"

#include "core/text/string_long.h"
#include "platform/ui/cursor.h"
#include "toolkit/paint/views/view_container.h"

#include <cstring>

using namespace viewmsg;

// ---- LTypedValue ----

bool LTypedValue::GetPoint(int32_t* x, int32_t* y) const
{
    *x = *y = 0;
    switch (PayloadForm()) {
    case kFormInlinePoint:
        *x = int32_t(int64_t(value));
        *y = int32_t(int64_t(size));
        return true;
    case kFormPointRecord:
        if (!value)
            return false;
        std::memcpy(x, Pointer(), 4);
        std::memcpy(y, static_cast<const char*>(Pointer()) + 4, 4);
        return true;
    default:
        return false;
    }
}

// The inline form changes only this message, while the record form writes into the memory the
// message points to, so whoever owns that record sees the moved position too. Inline values are
// narrowed to 32 bits and sign-extended again: x = -5 with dx = 10 becomes -15, not a large
// positive number.
bool LTypedValue::Translate(int32_t dx, int32_t dy)
{
    switch (PayloadForm()) {
    case kFormInlinePoint:
        value = uint64_t(int64_t(int32_t(int64_t(value)) - dx));
        size = uint64_t(int64_t(int32_t(int64_t(size)) - dy));
        return true;
    case kFormPointRecord:
        if (value) {
            int32_t p[2];
            std::memcpy(p, Pointer(), 8);
            p[0] -= dx;
            p[1] -= dy;
            std::memcpy(Pointer(), p, 8);
            return true;
        }
        break;
    default:
        break;
    }
    error = kErrorWrongType;
    return false;
}

LGuiColor LTypedValue::GetColour()
{
    LGuiColor white{{0xFF00, 0xFF00, 0xFF00}};
    if (ValueType() != kTypeSetColour) {
        error = kErrorWrongType;
        return white;
    }
    if (!value)
        return white;
    uint16_t c[3];
    std::memcpy(c, Pointer(), sizeof c);
    return LGuiColor{{c[0], c[1], c[2]}};
}

void LTypedValue::GetString(LTypedValue& m, char* buffer)
{
    buffer[0] = 0;
    if (m.ValueType() != kTypeSetText) {
        m.error = kErrorWrongType;
        return;
    }
    if (!m.value)
        return;
    const char* text = static_cast<const char*>(m.Pointer());
    // Looks at 259 bytes at most, leaving room for the terminator in the 260-byte buffer. If text
    // remains, the cut moves back while the first dropped byte is a UTF-8 continuation byte. With
    // a three-byte character at indexes 258 to 260, text[259] is a continuation, so n falls to
    // 258, where the lead byte stops the loop, and the whole character is dropped.
    size_t n = strnlen(text, 259);
    // Never leave half a character at the cut.
    if (n == 259 && text[n] != 0)
        while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

void LTypedValue::GetString(LTypedValue& m, std::string* out)
{
    out->clear();
    if (m.ValueType() != kTypeSetText) {
        m.error = kErrorWrongType;
        return;
    }
    if (m.value)
        out->assign(static_cast<const char*>(m.Pointer()));
}

void LTypedValue::GetLongText(LTypedValue& m, const uint16_t* text)
{
    if (m.ValueType() != kTypeGetLongText) {
        m.error = kErrorWrongType;
        return;
    }
    auto* out = static_cast<LStringLongTemplate<char>*>(m.Pointer());
    if (!out)
        return;
    // A null text is replaced by a lone terminator, so AssignUTF16 gets a zero-terminated string
    // either way.
    static const uint16_t empty[1] = {0};
    out->AssignUTF16(text ? text : empty);
}

uint64_t LTypedValue::GetStringList(LTypedValue& m, std::vector<LStringShortTemplate<char>>* out)
{
    out->clear();
    if (m.ValueType() != kTypeStringList) {
        m.error = kErrorWrongType;
        return 0;
    }
    if (!m.value)
        return 0;
    for (const char* const* p = static_cast<const char* const*>(m.Pointer()); *p; ++p) {
        // Cut as a set-text message is.
        LTypedValue one(kTypeSetText, uint64_t(reinterpret_cast<uintptr_t>(*p)), 0);
        // The element is added first and filled in place, so its data must hold the 260 bytes
        // GetString may write.
        out->emplace_back();
        GetString(one, out->back().data);
    }
    return out->size();
}

// ---- sentinels ----

namespace {

class LNullView : public LView
{
public:
    LNullView() : LView(nullptr, 0) {}
    void Paint(LPaintContext&) override {}
};

// Swallows whatever reaches it: it is its own parent.
class LStaticEmptyContainer : public LViewContainer
{
public:
    LStaticEmptyContainer() : LViewContainer(nullptr, 0) { parent = this; }
    void Invalidate() override {}
    void InvalidateChildRect(const LViewBox&) override {}
    void InvalidateChildRectUnclipped(const LViewBox&) override {}
    void OnChildCommand(int32_t, uint64_t) override {}
    LViewBox GetScreenRect() override { return {}; }
};

struct Sentinels
{
    LNullView* nullView = nullptr;
    LHandleTable<LView>* table = nullptr;
    LStaticEmptyContainer* container = nullptr;
    bool building = false;
};

// Building re-enters this function, because the LView constructor asks for the table and the
// default parent. The building flag makes that inner call return the half-filled struct instead of
// starting again. The null view is therefore made with a null table and parent, and both are
// patched in afterwards; the table itself needs the null view to exist first.
Sentinels& TheSentinels()
{
    // Built once and kept to the end of the process: views may still refer to
    // them while static objects are torn down.
    static Sentinels s;
    if (!s.nullView && !s.building) {
        s.building = true;
        s.nullView = new LNullView();
        s.table = new LHandleTable<LView>(s.nullView);
        s.nullView->table = s.table;
        s.container = new LStaticEmptyContainer();
        s.nullView->parent = s.container;
        s.building = false;
    }
    return s;
}

} // namespace

template <>
LHandleTable<LView>& LHandleTable<LView>::Get()
{
    return *TheSentinels().table;
}

LView* LView::GetNullView()
{
    return TheSentinels().nullView;
}

LViewContainer* LView::GetStaticContainer()
{
    return TheSentinels().container;
}

// The upcast needs the full definition of LViewContainer, which view_container.h supplies here.
LView* LView::AsView(LViewContainer* container)
{
    return container;
}

// ---- the view ----

LViewTemplate<LPaintControlPrePaint>::LViewTemplate(LViewContainer* parent, int32_t id)
    : table(TheSentinels().table), id(id), parent(parent)
{
    if (!this->parent)
        this->parent = TheSentinels().container; // null while the sentinels are being built
}

LViewTemplate<LPaintControlPrePaint>::~LViewTemplate() = default;

// Treats a null parent, the static container and a view that is its own parent alike as "no
// parent". The self check is what keeps calls that climb from recursing forever on the static
// container.
LViewContainer* LView::LiveParent() const
{
    LViewContainer* p = parent;
    if (!p || p == GetStaticContainer() || static_cast<const LView*>(p) == this)
        return nullptr;
    return p;
}

void LView::SendCommand()
{
    if (LViewContainer* p = LiveParent())
        p->OnChildCommand(id, 0);
}

void LView::Notify(uint64_t extra)
{
    if (LViewContainer* p = LiveParent())
        p->OnChildCommand(id, extra);
}

// A view without a live parent measures 0, so sizes taken from units, such as a scroll bar's
// thickness, are only meaningful once it is attached.
int32_t LView::UnitsToPixelsX(float units)
{
    LViewContainer* p = LiveParent();
    return p ? p->UnitsToPixelsX(units) : 0;
}

int32_t LView::UnitsToPixelsY(float units)
{
    LViewContainer* p = LiveParent();
    return p ? p->UnitsToPixelsY(units) : 0;
}

float LView::PointsToPixels(float points)
{
    LViewContainer* p = LiveParent();
    return p ? p->PointsToPixels(points) : 0;
}

// Adds up the origins of the ancestors: with a parent whose screen rectangle starts at (100, 50),
// bounds of (10, 20, 30, 40) give (110, 70, 130, 90).
LViewBox LView::GetScreenRect()
{
    LViewContainer* p = LiveParent();
    LViewBox origin = p ? p->GetScreenRect() : LViewBox{};
    return bounds.Offset(origin.x1, origin.y1);
}

bool LView::SetCapture(LHandle h)
{
    LViewContainer* p = LiveParent();
    return p && p->SetCapture(h);
}

bool LView::ReleaseCapture()
{
    LViewContainer* p = LiveParent();
    return p && p->ReleaseCapture();
}

bool LView::HasCapture(LHandle h)
{
    LViewContainer* p = LiveParent();
    return p && p->HasCapture(h);
}

void LView::SetFocus(LHandle h, bool take)
{
    if (LViewContainer* p = LiveParent())
        p->SetFocus(h, take);
}

// Requests a redraw of the old area before the bounds change and of the new one after, since
// Invalidate reads the current bounds. Empty boxes request nothing, and equal bounds return false
// without any redraw.
bool LView::ApplyBounds(const LViewBox& box)
{
    if (box == bounds)
        return false;
    if (!bounds.IsEmpty())
        Invalidate();
    bounds = box;
    if (!bounds.IsEmpty())
        Invalidate();
    return true;
}

namespace {

// The record of a get or set message when it is exactly `bytes` long;
// otherwise error 4 for a wrong size and null.
void* RecordOf(LTypedValue& m, uint64_t bytes)
{
    if (m.size != bytes) {
        m.error = kErrorWrongSize;
        return nullptr;
    }
    return m.Pointer();
}

} // namespace

uint32_t LView::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kCursorRequest:
        // The cursor changes only when an ancestor supplies a paint control, yet the request
        // counts as handled either way.
        if (GetHostPaintControl(this))
            platform::Cursor::Set(platform::Cursor::Kind::Arrow);
        return kHandled;
    case kGetBounds:
    case kGetClientRect: {
        // The two queries give the same rectangle here and differ only in the result code for a
        // bad payload: 6 for the bounds, 5 for the client rectangle.
        uint32_t bad = m.code == kGetBounds ? kPayloadError : kPayloadError5;
        void* p = RecordOf(m, 16);
        if (!p)
            return bad;
        float b[4] = {bounds.x1, bounds.y1, bounds.x2, bounds.y2};
        std::memcpy(p, b, 16);
        return kHandled;
    }
    case kGetHandle: {
        void* p = RecordOf(m, 8);
        if (!p)
            return kPayloadError;
        std::memcpy(p, &handle, 8);
        return kHandled;
    }
    case kSetBounds: {
        void* p = RecordOf(m, 16);
        if (!p)
            return kPayloadError;
        float b[4];
        std::memcpy(b, p, 16);
        ApplyBounds({b[0], b[1], b[2], b[3]});
        return kHandled;
    }
    case kSetBackground:
        background = m.GetColour();
        Invalidate();
        return kHandled;
    case kSetForeground:
        foreground = m.GetColour();
        return kHandled;
    case kGetVisible:
    case kHasToolTip: {
        if (!m.value)
            return kPayloadError;
        bool answer = m.code == kGetVisible ? visible : false;
        *static_cast<uint8_t*>(m.Pointer()) = answer ? 1 : 0;
        return kHandled;
    }
    case kSetVisible: {
        bool on = m.value != 0;
        if (on != visible) {
            // Hiding invalidates while still visible, so containers repaint the area.
            visible = on;
            Invalidate();
        }
        return kHandled;
    }
    case kGetHostWindow:
    case kGetHostPaintControl: {
        // The same message goes up, so the ancestor that answers writes straight into the asker's
        // record.
        LViewContainer* p = LiveParent();
        return p ? p->HandleEvent(m) : kNotHandled;
    }
    default:
        return kNotHandled;
    }
}

uint32_t LView::OnInput(LTypedValue&)
{
    return kNotHandled;
}

void LView::Invalidate()
{
    if (LViewContainer* p = LiveParent())
        p->InvalidateChildRect(bounds);
}

// The box is in the parent's coordinates, like bounds, and is passed on unshifted.
void LView::InvalidateRect(const LViewBox& box)
{
    if (LViewContainer* p = LiveParent())
        p->InvalidateChildRect(box);
}

void LView::InvalidateUnclipped()
{
    if (LViewContainer* p = LiveParent())
        p->InvalidateChildRectUnclipped(bounds);
}

void LView::InvalidateRectUnclipped(const LViewBox& box)
{
    if (LViewContainer* p = LiveParent())
        p->InvalidateChildRectUnclipped(box);
}

// The box is relative to this view and is shifted into the parent's coordinates: with bounds
// starting at (10, 20), the box (1, 2, 5, 6) goes up as (11, 22, 15, 26).
void LView::InvalidateChildRect(const LViewBox& box)
{
    if (LViewContainer* p = LiveParent())
        p->InvalidateChildRect(box.Offset(bounds.x1, bounds.y1));
}

// Clipped and unclipped requests are the same by default. The call is virtual, so a class that
// overrides only InvalidateChildRect receives both kinds.
void LView::InvalidateChildRectUnclipped(const LViewBox& box)
{
    InvalidateChildRect(box);
}

// The default HandleEvent already forwards this query upwards; the loop goes on from the next
// parent when a view leaves it unhandled. It ends with null at a sentinel, a null parent or a view
// that is its own parent.
LPaintControl* LView::GetHostPaintControl(LView* view)
{
    for (LView* v = view; v && !IsSentinel(v);) {
        uint64_t answer = 0;
        LTypedValue m = LTypedValue::Record(kGetHostPaintControl, &answer, 8);
        if (v->HandleEvent(m) == kHandled)
            return reinterpret_cast<LPaintControl*>(uintptr_t(answer));
        LView* up = v->parent;
        if (up == v)
            break;
        v = up;
    }
    return nullptr;
}
