#pragma once

// The spin edit of view dialogs: a number field with a small up arrow and
// down arrow stacked at its right. The field takes only number text (digits,
// one leading '-', one decimal separator of the user's locale); the integer
// spin edit keeps a value with a step and limits, which the arrows move.

#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/container_control.h"
#include "toolkit/paint/widgets/text_edit.h"

namespace viewmsg {
constexpr uint32_t kSpinArrowSetDirection = 0x0E000164;
// The number field.
constexpr uint32_t kNumberGetInteger = 0x0C000402;
constexpr uint32_t kNumberSetInteger = 0x0E000405;
constexpr uint32_t kNumberSetDouble = 0x2A000401;
// The integer spin edit.
constexpr uint32_t kSpinGetValue = 0x0C000402;
constexpr uint32_t kSpinGetMaximum = 0x0C000405;
constexpr uint32_t kSpinGetMinimum = 0x0C000406;
constexpr uint32_t kSpinGetFieldInteger = 0x0C000464;
constexpr uint32_t kSpinSetValue = 0x0E000405;
constexpr uint32_t kSpinSetMaximum = 0x0E000406;
constexpr uint32_t kSpinSetMinimum = 0x0E000407;
constexpr uint32_t kSpinSetStep = 0x0E000408;
} // namespace viewmsg

// Empty: false. An optional leading '-' (alone it passes), then digits and at
// most one `separator`.
bool IsNumberText(const char* text, char separator);
bool IsNumberText(const uint16_t* text, uint32_t length, char separator);

class LViewNumberField : public LViewTextEdit
{
public:
    using LViewTextEdit::LViewTextEdit;

    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;

    // The text replaced, the caret at its end and in view.
    void ReplaceText(const char* utf8);
};

class LViewSpinArrow : public LViewButton
{
public:
    enum : int32_t
    {
        kUp = 0,
        kDown = 1,
    };

    LViewSpinArrow(LViewContainer* parent, int32_t id, const LViewBox& rect);

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;

    int32_t direction = kUp;
};

class LViewSpinEdit : public LViewContainerControl
{
public:
    static constexpr int32_t kUpId = 1;
    static constexpr int32_t kDownId = 2;
    static constexpr int32_t kFieldId = 3;

    LViewSpinEdit(LViewContainer* parent, int32_t id, const LViewBox& rect);

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    // The children's input only: the box itself is no button.
    uint32_t OnInput(LTypedValue& m) override;
    void OnResized() override;

    LViewNumberField* Field() const;
    // Arrow width for the height: 1.4 times half of it.
    float ArrowWidth() const { return 1.4f * (bounds.Height() / 2); }

    LHandle upHandle = 0, downHandle = 0, fieldHandle = 0;
};

class LViewIntSpinEdit : public LViewSpinEdit
{
public:
    using LViewSpinEdit::LViewSpinEdit;

    uint32_t HandleEvent(LTypedValue& m) override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;

    // The field's integer clamped into the limits (the minimum when the
    // field holds no integer and the minimum is above 0).
    int32_t ClampedValue();

    int32_t value = 0;
    int32_t step = 1;
    int32_t maximum = 2147483647;
    int32_t minimum = -2147483647 - 1;
};
