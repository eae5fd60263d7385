#include "toolkit/paint/widgets/spin_edit.h"

#include "core/text/number_text.h"
#include "core/text/utf_conversion.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace viewmsg;

namespace {

// The key code of Return with no character.
constexpr uint64_t kReturnWithoutCharacter = 0x24000000;

LGuiSolidBrush Opaque(const LGuiColor& c)
{
    return LGuiSolidBrush(LGuiColorAlpha{c.rgb, 255});
}

template <class Unit> bool IsNumberUnits(const Unit* text, size_t length, char separator)
{
    if (length == 0)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    bool point = false;
    for (; i < length; ++i) {
        Unit c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == Unit(uint8_t(separator)) && !point) {
            point = true;
            continue;
        }
        return false;
    }
    return true;
}

// An optional '-' and digits only; the value kept inside 32 bits.
bool ParseWholeNumber(const char* text, int32_t* out)
{
    *out = 0;
    const char* p = text[0] == '-' ? text + 1 : text;
    if (!*p)
        return false;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9')
            return false;
    *out = int32_t(std::clamp<int64_t>(ParseInt64(text), INT32_MIN, INT32_MAX));
    return true;
}

uint32_t PutInteger(LTypedValue& m, int32_t v)
{
    if (!m.value)
        return kPayloadError;
    std::memcpy(m.Pointer(), &v, 4);
    return kHandled;
}

} // namespace

bool IsNumberText(const char* text, char separator)
{
    return text && IsNumberUnits(text, std::strlen(text), separator);
}

bool IsNumberText(const uint16_t* text, uint32_t length, char separator)
{
    return text && IsNumberUnits(text, length, separator);
}

// ---- the number field ----

void LViewNumberField::ReplaceText(const char* utf8)
{
    std::vector<uint16_t> units(std::strlen(utf8) + 1);
    uint32_t n = uint32_t(UTF8ToUTF16(units.data(), utf8, units.size()));
    SetTextUnits(units.data(), n);
    firstVisible = 0;
    caret = 0;
    MoveCaret(n, false, true);
    Invalidate();
}

uint32_t LViewNumberField::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kSetText: {
        char utf8[260];
        LTypedValue::GetString(m, utf8);
        if (IsNumberText(utf8, LocaleDecimalSeparator())) {
            ReplaceText(utf8);
        } else {
            MoveCaret(Length(), false, true);
            Invalidate();
        }
        return kHandled;
    }
    case kNumberGetInteger: {
        if (!m.value)
            return kPayloadError;
        int32_t v = 0;
        bool whole = ParseWholeNumber(TextUtf8().Text(), &v);
        std::memcpy(m.Pointer(), &v, 4);
        return whole ? kHandled : kPayloadError5;
    }
    case kNumberSetInteger: {
        char text[16];
        std::snprintf(text, sizeof text, "%d", int32_t(int64_t(m.value)));
        ReplaceText(text);
        return kHandled;
    }
    case kNumberSetDouble: {
        double v = 0.0;
        if (m.value)
            std::memcpy(&v, m.Pointer(), sizeof v);
        char text[400];
        std::snprintf(text, sizeof text, "%.2f", v);
        ReplaceText(text);
        return kHandled;
    }
    default:
        return LViewTextEdit::HandleEvent(m);
    }
}

uint32_t LViewNumberField::OnInput(LTypedValue& m)
{
    if (m.code != kChar || m.value == kReturnWithoutCharacter)
        return LViewTextEdit::OnInput(m);
    uint16_t c = uint16_t(m.value & 0xFFFF);
    // Return and Tab stay the dialog's keys, whichever way they come.
    if (c == '\r' || c == '\t' || c == 3)
        return LViewTextEdit::OnInput(m);
    bool allowed = c == 8 || c == '-' || c == '.' || (c >= '0' && c <= '9');
    if (!allowed)
        return kHandled;
    std::vector<uint16_t> before(text.Data() ? text.Data() : nullptr,
                                 text.Data() ? text.Data() + Length() : nullptr);
    uint32_t oldCaret = caret;
    uint32_t result = LViewTextEdit::OnInput(m);
    if (Length() > 0 && !IsNumberText(text.Data(), Length(), LocaleDecimalSeparator())) {
        SetTextUnits(before.data(), uint32_t(before.size()));
        MoveCaret(oldCaret, false, true);
        Invalidate();
    }
    return result;
}

// ---- the arrows ----

LViewSpinArrow::LViewSpinArrow(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewButton(parent, id, rect, 1)
{
}

uint32_t LViewSpinArrow::HandleEvent(LTypedValue& m)
{
    if (m.code == kSpinArrowSetDirection) {
        direction = int32_t(int64_t(m.value));
        return kHandled;
    }
    return LViewButton::HandleEvent(m);
}

void LViewSpinArrow::Paint(LPaintContext& c)
{
    LViewButton::Paint(c);
    float s = bounds.Width() / 4;
    float cx = (bounds.x1 + bounds.x2) / 2, cy = (bounds.y1 + bounds.y2) / 2;
    float apex = direction == kUp ? cy - s / 2 : cy + s / 2;
    float base = direction == kUp ? cy + s / 2 : cy - s / 2;
    c.FillTriangle(Opaque(enabled ? secondTextColour : greyColour), int(cx), int(apex), int(cx + s),
                   int(base), int(cx - s), int(base));
}

// ---- the spin edit ----

LViewSpinEdit::LViewSpinEdit(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewContainerControl(parent, id, rect)
{
    auto* up = AddChild<LViewSpinArrow>(kUpId, LViewBox{});
    LTypedValue toUp(kSpinArrowSetDirection, LViewSpinArrow::kUp, 0);
    up->HandleEvent(toUp);
    auto* down = AddChild<LViewSpinArrow>(kDownId, LViewBox{});
    LTypedValue toDown(kSpinArrowSetDirection, LViewSpinArrow::kDown, 0);
    down->HandleEvent(toDown);
    auto* field = AddChild<LViewNumberField>(kFieldId, LViewBox{});
    upHandle = up->handle;
    downHandle = down->handle;
    fieldHandle = field->handle;
    OnResized();
}

LViewNumberField* LViewSpinEdit::Field() const
{
    LView* v = table->Lookup(fieldHandle);
    return IsSentinel(v) ? nullptr : static_cast<LViewNumberField*>(v);
}

void LViewSpinEdit::OnResized()
{
    float w = bounds.Width(), h = bounds.Height();
    float half = h / 2, a = ArrowWidth();
    auto place = [this](LHandle child, float x1, float y1, float x2, float y2) {
        LView* v = table->Lookup(child);
        if (IsSentinel(v))
            return;
        float b[4] = {x1, y1, x2, y2};
        LTypedValue m = LTypedValue::Record(kSetBounds, b, 16);
        v->HandleEvent(m);
    };
    place(fieldHandle, 0, 0, w - a, h);
    place(upHandle, w - a, 0, w, half);
    place(downHandle, w - a, half, w, h);
}

uint32_t LViewSpinEdit::OnInput(LTypedValue& m)
{
    return LViewContainer::OnInput(m);
}

uint32_t LViewSpinEdit::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kSetToolTip: {
        LView* field = Field();
        return field ? field->HandleEvent(m) : kNotHandled;
    }
    case kSetEnabled: {
        LTypedValue forChildren = m;
        uint32_t result = LViewContainerControl::HandleEvent(m);
        LViewContainer::HandleEvent(forChildren); // the arrows and the field too
        return result;
    }
    default:
        return LViewContainerControl::HandleEvent(m);
    }
}

void LViewSpinEdit::Paint(LPaintContext& c)
{
    LViewContainerControl::Paint(c);
    const LGuiColor& frame = enabled ? foreground : disabledFrame;
    float x1 = float(int32_t(bounds.x1)), y1 = float(int32_t(bounds.y1));
    float w = float(int32_t(bounds.Width())), h = float(int32_t(bounds.Height()));
    c.StrokeRect(x1 + 0.5f, y1 + 0.5f, x1 + 0.5f + (w - 2), y1 + 0.5f + (h - 2), Opaque(frame), nullptr);
    float ax = std::floor(bounds.x1 + bounds.Width() - ArrowWidth()) + 0.5f;
    float half = std::floor(bounds.y1 + bounds.Height() / 2) + 0.5f;
    c.DrawLineWithBrush(Opaque(frame), ax, y1, ax, y1 + h - 1, 1.0f);
    c.DrawLineWithBrush(Opaque(frame), ax, half, x1 + w - 1, half, 1.0f);
}

// ---- the integer spin edit ----

int32_t LViewIntSpinEdit::ClampedValue()
{
    int32_t v = 0;
    if (LViewNumberField* field = Field()) {
        LTypedValue ask = LTypedValue::Record(kNumberGetInteger, &v, 4);
        field->HandleEvent(ask);
    }
    return v <= minimum ? minimum : std::min(v, maximum);
}

uint32_t LViewIntSpinEdit::HandleEvent(LTypedValue& m)
{
    LViewNumberField* field = Field();
    switch (m.code) {
    case kGetText:
    case kSetText:
        return field ? field->HandleEvent(m) : kNotHandled;
    case kSpinGetValue:
        return PutInteger(m, ClampedValue());
    case kSpinGetMaximum:
        return PutInteger(m, maximum);
    case kSpinGetMinimum:
        return PutInteger(m, minimum);
    case kSpinGetFieldInteger: {
        if (!field)
            return PutInteger(m, 0);
        LTypedValue ask(kNumberGetInteger, m.value, m.size);
        uint32_t r = field->HandleEvent(ask);
        m.error = ask.error;
        return r;
    }
    case kSpinSetValue:
        value = int32_t(int64_t(m.value));
        if (field) {
            LTypedValue set(kNumberSetInteger, uint64_t(int64_t(value)), 0);
            field->HandleEvent(set);
        }
        return kHandled;
    case kSpinSetMaximum:
        maximum = int32_t(int64_t(m.value));
        return kHandled;
    case kSpinSetMinimum:
        minimum = int32_t(int64_t(m.value));
        return kHandled;
    case kSpinSetStep:
        step = int32_t(int64_t(m.value));
        return kHandled;
    default:
        return LViewSpinEdit::HandleEvent(m);
    }
}

void LViewIntSpinEdit::OnChildCommand(int32_t childId, uint64_t extra)
{
    LViewNumberField* field = Field();
    if (enabled && field) {
        if (childId == kFieldId) {
            value = int32_t(std::clamp<int64_t>(ParseInt64(field->TextUtf8().Text()), INT32_MIN, INT32_MAX));
        } else if (childId == kUpId || childId == kDownId) {
            // In 64 bits: a step past either end of the 32-bit range stops at the limit.
            int64_t moved = childId == kUpId ? std::min<int64_t>(int64_t(value) + step, maximum)
                                             : std::max<int64_t>(int64_t(value) - step, minimum);
            value = int32_t(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
            LTypedValue set(kNumberSetInteger, uint64_t(int64_t(value)), 0);
            field->HandleEvent(set);
            field->SetFocus(field->handle, true);
        }
    }
    Notify(extra);
}
