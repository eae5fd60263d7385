#include "toolkit/paint/widgets/container_control.h"

#include <cstdio>
#include <cstring>

using namespace viewmsg;

namespace {

uint32_t AnswerBool(LTypedValue& m, bool answer)
{
    if (!m.value)
        return kPayloadError;
    *static_cast<uint8_t*>(m.Pointer()) = answer ? 1 : 0;
    return kHandled;
}

} // namespace

LViewContainerControl::LViewContainerControl(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewContainer(parent, id)
{
    bounds = rect;
    background = viewcolours::Rgb(0x22, 0x22, 0x28);
    foreground = viewcolours::Rgb(0x22, 0x22, 0x28);
    value = rect.Height();
}

void LViewContainerControl::OnCreate()
{
    font.size = float(UnitsToPixelsY(1.0f));
    font.sizeUnit = kFontSizePixels;
}

bool LViewContainerControl::ContainerShowsCues() const
{
    LViewContainer* p = LiveParent();
    return p && p->keyboardCues;
}

uint32_t LViewContainerControl::HandleClickMessage(LTypedValue& m)
{
    switch (m.code) {
    case kLButtonDown:
        pressed = true;
        return kHandled;
    case kLButtonUp:
        if (pressed) {
            SetFocus(handle, true);
            SendCommand();
        }
        pressed = false;
        return kHandled;
    case kLButtonDblClk:
        SendCommand();
        return kHandled;
    case kMouseLeft:
        pressed = false;
        return kHandled;
    default:
        return kNotHandled;
    }
}

uint32_t LViewContainerControl::OnInput(LTypedValue& m)
{
    HandleClickMessage(m);
    return LViewContainer::OnInput(m);
}

uint32_t LViewContainerControl::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kFocusLost:
    case kFocusGained:
        hasFocus = m.code == kFocusGained;
        if (focusCueWanted && ContainerShowsCues())
            Invalidate();
        return kHandled;
    case kGetCaption:
        if (!m.value || m.size == 0)
            return kPayloadError;
        std::snprintf(static_cast<char*>(m.Pointer()), size_t(std::min<uint64_t>(m.size, 260)), "%s", caption);
        return kHandled;
    case kSetCaption: {
        char text[260];
        LTypedValue::GetString(m, text);
        if (std::strcmp(text, caption) != 0) {
            std::memcpy(caption, text, sizeof caption);
            Invalidate();
        }
        return kHandled;
    }
    case kSetHorizontalAlign:
        format.horizontal = int32_t(int64_t(m.value));
        return kHandled;
    case kSetVerticalAlign:
        format.vertical = int32_t(int64_t(m.value));
        return kHandled;
    case kSetWrapMode:
        format.wrap = int32_t(int64_t(m.value));
        return kHandled;
    case kSetLineBreakMode:
        format.lineBreak = int32_t(int64_t(m.value));
        return kHandled;
    case kGetFont:
        return GetFontRecord(m, font);
    case kSetFont:
        return SetFontRecord(m, &font);
    case kSetSecondTextColour:
        LTypedValue::GetColor(m, &secondTextColour);
        return kHandled;
    case kSetTextColour:
        LTypedValue::GetColor(m, &textColour);
        return kHandled;
    case kCanTakeFocus:
        return AnswerBool(m, enabled && visible);
    case kWantsReturn:
    case kWantsTab:
    case kWantsArrows:
        return AnswerBool(m, false);
    case kGetEnabled:
        return AnswerBool(m, enabled);
    case kAcceptsKeyboardFocus:
        return AnswerBool(m, true);
    case kWantsFocusCue:
        return AnswerBool(m, focusCueWanted);
    case kSetEnabled: {
        bool on = m.value != 0;
        if (on != enabled) {
            enabled = on;
            Invalidate();
        }
        return kHandled;
    }
    case kSetValue:
        if (!m.value)
            return kPayloadError;
        std::memcpy(&value, m.Pointer(), 4);
        return kHandled;
    default:
        return LViewContainer::HandleEvent(m);
    }
}
