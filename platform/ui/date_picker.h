#pragma once

// A date and time picker of the model: the moment it shows, as seconds since
// 1 January 1970 (shown in local time). GTK 3 has no such widget; the backend
// composes one of spin buttons. Every value the picker takes, the person's
// and the program's alike, passes the validation hook first, as a platform
// picker's cell validates each proposed date; the person's changes then run
// the action hook.

#include "platform/ui/view.h"

#include <cstdint>

namespace platform {

class DatePicker : public View
{
public:
    using View::View;

    int64_t Value() const { return value_; }
    // Programmatic: validated, no action.
    void SetValue(int64_t seconds);
    // The person's change: validated, then the action.
    void SetValueFromUser(int64_t seconds);
    bool showsTime = true;
    bool darkTheme = false;

    void SetEnabled(bool enabled) override;
    bool AnswersEnabled() const override { return true; }
    bool IsEnabled() const override { return enabled_; }
    bool AcceptsFirstResponder() const override { return enabled_; }

protected:
    // May change the proposed value.
    virtual void ValidateProposedValue(int64_t* seconds) { (void)seconds; }
    virtual void ValueDidChange() {}

private:
    int64_t value_ = 0;
    bool enabled_ = true;
};

// The local date and time of a moment and back (mktime's normalising:
// day 32 of a month is the first of the next).
struct LocalDateTime
{
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
LocalDateTime ToLocal(int64_t seconds);
int64_t FromLocal(const LocalDateTime& local);

} // namespace platform
