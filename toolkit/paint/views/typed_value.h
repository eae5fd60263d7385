#pragma once

// The message record exchanged by retained views, the codes every view
// answers and the float bounding box views keep their bounds in.

#include "core/text/string_short.h"
#include "toolkit/window/paint/paint_types.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using LHandle = uint64_t;

// x2 and y2 are the last covered pixel; empty when x2 - x1 <= 0 or y2 - y1 <= 0.
template <class T>
struct LBoundingBox2T
{
    T x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    T Width() const { return x2 - x1; }
    T Height() const { return y2 - y1; }
    bool IsEmpty() const { return x2 - x1 <= 0 || y2 - y1 <= 0; }
    bool Contains(T x, T y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    // Touching edges count as overlap.
    bool Overlaps(const LBoundingBox2T& b) const { return !(b.x1 > x2 || b.x2 < x1 || b.y1 > y2 || b.y2 < y1); }
    LBoundingBox2T Intersect(const LBoundingBox2T& b) const
    {
        return {std::max(x1, b.x1), std::max(y1, b.y1), std::min(x2, b.x2), std::min(y2, b.y2)};
    }
    LBoundingBox2T Union(const LBoundingBox2T& b) const
    {
        return {std::min(x1, b.x1), std::min(y1, b.y1), std::max(x2, b.x2), std::max(y2, b.y2)};
    }
    LBoundingBox2T Offset(T dx, T dy) const { return {x1 + dx, y1 + dy, x2 + dx, y2 + dy}; }
    bool operator==(const LBoundingBox2T& b) const
    {
        return x1 == b.x1 && y1 == b.y1 && x2 == b.x2 && y2 == b.y2;
    }
    bool operator!=(const LBoundingBox2T& b) const { return !(*this == b); }
};

using LViewBox = LBoundingBox2T<float>;

namespace viewmsg {

// Fields of a code.
constexpr uint32_t kValueTypeMask = 0xFE000000;
constexpr uint32_t kInputClassMask = 0xFC000;
constexpr uint32_t kPayloadFormMask = 0x3C00;

// Value types.
constexpr uint32_t kTypeEvent = 0x06000000;
constexpr uint32_t kTypeGetText = 0x08000000;
constexpr uint32_t kTypeSetText = 0x0A000000;
constexpr uint32_t kTypeGetInteger = 0x0C000000;
constexpr uint32_t kTypeSetInteger = 0x0E000000;
constexpr uint32_t kTypeGetRecord = 0x10000000;
constexpr uint32_t kTypeSetRecord = 0x12000000;
constexpr uint32_t kTypeSetColour = 0x16000000;
constexpr uint32_t kTypeGetBool = 0x18000000;
constexpr uint32_t kTypeSetBool = 0x1A000000;
constexpr uint32_t kTypeSetFloat = 0x1E000000;
constexpr uint32_t kTypeGetLongText = 0x24000000;
constexpr uint32_t kTypeStringList = 0x36000000;

// Input classes.
constexpr uint32_t kClassMouse = 0x4000;
constexpr uint32_t kClassKeyboard = 0x8000;
constexpr uint32_t kClassNotification = 0x10000;

// Payload forms of input messages.
constexpr uint32_t kFormInlinePoint = 0x400; // x in value, y in size, sign-extended
constexpr uint32_t kFormPointRecord = 0x1C00; // value points to {i32 x, i32 y, ...}

// Input codes.
constexpr uint32_t kLButtonDown = 0x4401;
constexpr uint32_t kLButtonUp = 0x4402;
constexpr uint32_t kLButtonDblClk = 0x4403;
constexpr uint32_t kRButtonDown = 0x4404;
constexpr uint32_t kRButtonUp = 0x4405;
constexpr uint32_t kMouseMove = 0x4406;
constexpr uint32_t kMouseEntered = 0x4407;
constexpr uint32_t kVerticalWheel = 0x5C09;
constexpr uint32_t kHorizontalWheel = 0x5C20;
constexpr uint32_t kKeyDown = 0x980C;
constexpr uint32_t kKeyUp = 0x980D;
constexpr uint32_t kKeyRepeat = 0x980E;
constexpr uint32_t kChar = 0x980F;
constexpr uint32_t kMouseLeft = 0x11408;
constexpr uint32_t kFocusLostByControl = 0x11410;
constexpr uint32_t kControlResized = 0x1100A;

// Property codes every view answers.
constexpr uint32_t kCursorRequest = 0x06000103;
constexpr uint32_t kGetBounds = 0x10000102;
constexpr uint32_t kGetHandle = 0x10000104;
constexpr uint32_t kGetClientRect = 0x10000109;
constexpr uint32_t kSetBounds = 0x12000101;
constexpr uint32_t kSetBackground = 0x16000101;
constexpr uint32_t kSetForeground = 0x16000104;
constexpr uint32_t kGetVisible = 0x18000101;
constexpr uint32_t kHasToolTip = 0x18000401;
constexpr uint32_t kGetToolTipText = 0x08000401;
constexpr uint32_t kSetVisible = 0x1A000101;
constexpr uint32_t kFocusLost = 0x06000401;
constexpr uint32_t kFocusGained = 0x06000402;

// Ancestor queries the view window answers.
constexpr uint32_t kGetHostWindow = 0x1000010C;
constexpr uint32_t kGetHostPaintControl = 0x1000010D;

// Container property codes.
constexpr uint32_t kSetContainerFlag = 0x1A000403;
constexpr uint32_t kBroadcast = 0x1A000405;
constexpr uint32_t kGetFirstChild = 0x10000107;
constexpr uint32_t kGetLastChild = 0x10000108;
constexpr uint32_t kGetFocusChildBounds = 0x1000010A;
constexpr uint32_t kForwardToFocus = 0x1000010B;

// Scroll bar codes.
constexpr uint32_t kScrollBarReset = 0x06000102;
constexpr uint32_t kScrollBarSetPosition = 0x0E000101;
constexpr uint32_t kScrollBarState = 0x10000103;
constexpr uint32_t kScrollBarSetExtent = 0x1E000101;

// Results.
constexpr uint32_t kNotHandled = 0;
constexpr uint32_t kHandled = 1;
constexpr uint32_t kPayloadError5 = 5;
constexpr uint32_t kPayloadError = 6;

// Error field.
constexpr uint32_t kErrorSent = 2;
constexpr uint32_t kErrorWrongType = 3;
constexpr uint32_t kErrorWrongSize = 4;

} // namespace viewmsg

struct LTypedValue
{
    uint32_t code = 0;
    uint64_t value = 0; // inline integer or payload pointer
    uint64_t size = 0;  // payload size in bytes, or a second inline integer
    uint32_t error = viewmsg::kErrorSent;

    LTypedValue() = default;
    LTypedValue(uint32_t code, uint64_t value, uint64_t size) : code(code), value(value), size(size) {}
    // A message whose payload is a pointer to a record of `bytes` bytes.
    static LTypedValue Record(uint32_t code, const void* record, uint64_t bytes)
    {
        return LTypedValue(code, uint64_t(reinterpret_cast<uintptr_t>(record)), bytes);
    }
    // A mouse message with x and y inline (form 0x400).
    static LTypedValue Point(uint32_t code, int32_t x, int32_t y)
    {
        return LTypedValue(code, uint64_t(int64_t(x)), uint64_t(int64_t(y)));
    }

    uint32_t ValueType() const { return code & viewmsg::kValueTypeMask; }
    uint32_t InputClass() const { return code & viewmsg::kInputClassMask; }
    uint32_t PayloadForm() const { return code & viewmsg::kPayloadFormMask; }
    void* Pointer() const { return reinterpret_cast<void*>(uintptr_t(value)); }

    // The pointer position of an input message: inline for form 0x400, the
    // start of the record for form 0x1C00. False (0, 0) for other forms and
    // for a record form without a record.
    bool GetPoint(int32_t* x, int32_t* y) const;
    // Moves the position by (-dx, -dy) in place (the record for form 0x1C00).
    // Other forms, or a missing record, set error 3 and change nothing.
    bool Translate(int32_t dx, int32_t dy);
    // The colour of a set-colour message; another value type sets error 3 and
    // gives white, as does a missing pointer (without an error).
    LGuiColor GetColour();
    // The same into *out, as the control views read colours.
    static void GetColor(LTypedValue& m, LGuiColor* out) { *out = m.GetColour(); }
    // The UTF-8 text of a set-text message into a 260-byte buffer, cut at
    // 259 bytes on a character boundary; another value type sets error 3 and
    // gives "", as does a missing text.
    static void GetString(LTypedValue& m, char* buffer);
    // The same, whole, for a caller that holds no fixed-size field (a path,
    // a text kept as a string).
    static void GetString(LTypedValue& m, std::string* out);
    // A get-long-text message: the zero-terminated UTF-16 text (null: empty)
    // as UTF-8 into the caller's LStringLongTemplate<char> the value points
    // to; another value type sets error 3 and stores nothing.
    static void GetLongText(LTypedValue& m, const uint16_t* text);
    // The strings of a string-list message (the value points to an array of
    // UTF-8 string pointers ending with a null one), each cut like GetString;
    // answers the count. Another value type sets error 3 and yields none.
    static uint64_t GetStringList(LTypedValue& m, std::vector<LStringShortTemplate<char>>* out);
};
