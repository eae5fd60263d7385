/*
 * Holds the picker's moment and converts moments to and from local calendar fields. Both setters
 * validate first; only the user's path ends in ValueDidChange.
 */
#include "platform/ui/date_picker.h"

#include "platform/ui/controls.h"

#include <ctime>

namespace platform {

void DatePicker::SetValue(int64_t seconds)
{
    ValidateProposedValue(&seconds);
    if (seconds == value_)
        return;
    value_ = seconds;
    SetNeedsDisplay();
    ControlChanged(this);
}

void DatePicker::SetValueFromUser(int64_t seconds)
{
    if (!enabled_)
        return;
    Ref<View> keep(this);
    ValidateProposedValue(&seconds);
    // There is no equality test here: if validation restores the old value, observers still hear
    // of it and can correct what they display.
    value_ = seconds;
    SetNeedsDisplay();
    ControlChanged(this);
    ValueDidChange();
}

void DatePicker::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    SetNeedsDisplay();
    ControlChanged(this);
}

LocalDateTime ToLocal(int64_t seconds)
{
    time_t t = time_t(seconds);
    struct tm tm {};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t FromLocal(const LocalDateTime& l)
{
    struct tm tm {};
    tm.tm_year = l.year - 1900;
    tm.tm_mon = l.month - 1;
    tm.tm_mday = l.day;
    tm.tm_hour = l.hour;
    tm.tm_min = l.minute;
    tm.tm_sec = l.second;
    // Lets mktime decide whether daylight saving applies; 0 would shift summer times by an hour.
    tm.tm_isdst = -1;
    return int64_t(mktime(&tm));
}

} // namespace platform
