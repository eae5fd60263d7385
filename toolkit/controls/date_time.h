#pragma once

// The date and time picker of the scheduling and tagging dialogs. A change
// the person makes sends the date-changed command (none is stored, so the
// window only updates its controls); setting the date from code sends
// nothing.

#include "platform/ui/date_picker.h"

#include <cstdint>

class LWindow;

class LCocoaDateTimeImpl : public platform::DatePicker
{
public:
    LCocoaDateTimeImpl(platform::Rect frame, LWindow* window);

    void setID(int id) { SetTag(id); }
    // Seconds since 1970; no command follows.
    void setDateTime(int64_t seconds);
    void setEnabled(bool enabled) { SetEnabled(enabled); }

    void MouseDown(const platform::Event& e) override;
    void RightMouseDown(const platform::Event& e) override;
    void KeyDown(const platform::Event& e) override;
    void KeyUp(const platform::Event& e) override;

    LWindow* pWindow = nullptr;
    int8_t bDisableChangedCmd = 0;

protected:
    void ValidateProposedValue(int64_t* seconds) override;
    void ValueDidChange() override;

private:
    void handleDatePickerChanged();
};

// A moment as seconds since 1 January 1970.
struct LDateTime
{
    int64_t seconds = 0;

    // Control 10620 of the view (the tag editor's date) shows the moment.
    static void Set(platform::View* view, const LDateTime* value);
    static void SetNow(platform::View* view);
};

struct LDateTimePicker
{
    static constexpr int32_t kTagEditorDateId = 10620;

    // At (x, y, width, height) points of the window view; the current
    // moment, date and time shown.
    static LCocoaDateTimeImpl* CreateAt(LWindow* window, int32_t id, int x, int y, int width, int height);
    // The picker with id 10620 of the view; nothing without one.
    static void SetTime(platform::View* view, int64_t seconds);
    static void SetNow(platform::View* view);
    // Its moment; 0 without the picker.
    static int64_t GetTime(platform::View* view, int32_t id = kTagEditorDateId);
};
