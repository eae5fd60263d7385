/*
 * Turns changes of a date picker into the date-changed command of its window, with static helpers
 * that create a picker and read or set it by control id. Both platform change hooks end in one
 * private method, which a flag mutes while code sets the date. Mouse presses and keys reach the
 * platform picker only while the control is enabled. A view without the picker is left alone by
 * the setters and reads as 0.
 */
#include "toolkit/controls/date_time.h"

#include "platform/ui/window.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <ctime>

using namespace controls_detail;

LCocoaDateTimeImpl::LCocoaDateTimeImpl(platform::Rect frame, LWindow* window) : platform::DatePicker(frame), pWindow(window)
{
    darkTheme = window && window->darkTheme;
    // The current date and time, without a command.
    setDateTime(int64_t(time(nullptr)));
}

void LCocoaDateTimeImpl::setDateTime(int64_t seconds)
{
    // Should SetValue call the change hooks, the raised flag makes handleDatePickerChanged return
    // early, so no command goes out for a date set from code.
    bDisableChangedCmd = 1;
    SetValue(seconds);
    bDisableChangedCmd = 0;
}

void LCocoaDateTimeImpl::ValidateProposedValue(int64_t*)
{
    // The proposed date stays as it is.
    handleDatePickerChanged();
}

void LCocoaDateTimeImpl::ValueDidChange()
{
    handleDatePickerChanged();
}

void LCocoaDateTimeImpl::handleDatePickerChanged()
{
    if (bDisableChangedCmd || !pWindow)
        return;
    SendCommandWithKey(this, &kCommandKeyDateChanged, pWindow);
}

void LCocoaDateTimeImpl::MouseDown(const platform::Event& e)
{
    if (!IsEnabled())
        return;
    // Ending another control's edit and moving the first responder can run window code; the
    // reference keeps the picker alive until the platform has handled the press.
    platform::Ref<platform::View> keep(this);
    LoseEditControlFocus(this);
    if (platform::Window* w = GetWindow(); w && w->FirstResponder() != this)
        w->MakeFirstResponder(this);
    platform::DatePicker::MouseDown(e);
}

void LCocoaDateTimeImpl::RightMouseDown(const platform::Event& e)
{
    if (IsEnabled())
        platform::DatePicker::RightMouseDown(e);
}

void LCocoaDateTimeImpl::KeyDown(const platform::Event& e)
{
    if (IsEnabled())
        platform::DatePicker::KeyDown(e);
}

void LCocoaDateTimeImpl::KeyUp(const platform::Event& e)
{
    if (IsEnabled())
        platform::DatePicker::KeyUp(e);
}

void LDateTime::Set(platform::View* view, const LDateTime* value)
{
    if (value)
        LDateTimePicker::SetTime(view, value->seconds);
}

void LDateTime::SetNow(platform::View* view)
{
    LDateTimePicker::SetNow(view);
}

LCocoaDateTimeImpl* LDateTimePicker::CreateAt(LWindow* window, int32_t id, int x, int y, int width, int height)
{
    if (!window || !window->view)
        return nullptr;
    platform::Rect r = AlignToBacking({double(x), double(y), double(width), double(height)}, Scale(window));
    auto picker = platform::MakeRef<LCocoaDateTimeImpl>(r, window);
    picker->setID(id);
    AddToWindow(window, picker.get());
    MakeDark(window, picker.get());
    return picker.get();
}

void LDateTimePicker::SetTime(platform::View* view, int64_t seconds)
{
    if (auto* p = Find<LCocoaDateTimeImpl>(view, kTagEditorDateId))
        p->setDateTime(seconds);
}

void LDateTimePicker::SetNow(platform::View* view)
{
    SetTime(view, int64_t(time(nullptr)));
}

int64_t LDateTimePicker::GetTime(platform::View* view, int32_t id)
{
    auto* p = Find<LCocoaDateTimeImpl>(view, id);
    // A picker set to the first second of 1970 also gives 0, so the result alone does not tell
    // whether the picker exists.
    return p ? p->Value() : 0;
}
