#pragma once

// A number within a range: a label, a number field with a stepper and a
// slider bound to the same value, OK and Cancel. The transcript editor's
// "Remove long silences" asks for the minimum silence length with it. The
// field reads and writes numbers with '.' whatever the user's locale.

#include "toolkit/paint/dialogs/view_dialog.h"
#include "toolkit/paint/widgets/spin_edit.h"

#include <cstdint>

class LWindow;

namespace viewmsg {
// Pointers to f64.
constexpr uint32_t kNumberValueSet = 0x2A000401;
constexpr uint32_t kNumberMaximumSet = 0x2A000402;
constexpr uint32_t kNumberMinimumSet = 0x2A000403;
constexpr uint32_t kNumberValueGet = 0x28000401;
constexpr uint32_t kNumberMaximumGet = 0x28000402;
constexpr uint32_t kNumberMinimumGet = 0x28000403;
// The slider's integer and setting messages.
constexpr uint32_t kSliderValueGetInteger = 0x0C000402;
constexpr uint32_t kSliderValueSetInteger = 0x0E000405;
constexpr uint32_t kSliderMaximumSetInteger = 0x0E000406;
constexpr uint32_t kSliderMinimumSetInteger = 0x0E000407;
constexpr uint32_t kSliderStepSetInteger = 0x0E000915;
constexpr uint32_t kSliderStepSet = 0x2A000915;
constexpr uint32_t kSliderFlagSet = 0x1A000915;
constexpr uint32_t kSliderOrientationSet = 0x0E000107;
} // namespace viewmsg

constexpr int32_t kNumberLabelViewId = 101;
constexpr int32_t kNumberFieldViewId = 111;
constexpr int32_t kNumberSliderViewId = 112;

// The text part: digits, one leading '-' and one '.'.
class KRNumberTextView : public LViewNumberField
{
public:
    using LViewNumberField::LViewNumberField;
    uint32_t OnInput(LTypedValue& m) override;
};

class KRNumberFieldView : public LViewSpinEdit
{
public:
    KRNumberFieldView(LViewContainer* parent, int32_t id, const LViewBox& rect);

    uint32_t HandleEvent(LTypedValue& m) override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;

    // The value as text, "%g"-like with '.'.
    void ShowValue();
    KRNumberTextView* Text() const;

    double value = 0.0;
    double step = 1.0;
    double maximum = 1.7976931348623157e308;
    double minimum = -1.7976931348623157e308;
};

class KRSliderView : public LView
{
public:
    KRSliderView(LViewContainer* parent, int32_t id, const LViewBox& rect);

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;

    double Value() const { return minimum + (maximum - minimum) * fraction; }
    // Clamped into [minimum, maximum]; the thumb follows.
    void SetValue(double v);
    // The fraction under a point of the view (local coordinates).
    double FractionAt(float x, float y) const;
    // The thumb's box in the parent's coordinates at a fraction.
    LViewBox ThumbBox(double at) const;

    double fraction = 0.0;
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 0.0;
    bool flag = false;
    float marginStart = 8.0f, marginEnd = 8.0f; // along the track
    float thumbSize = 12.0f;
    int32_t orientation = 0; // 0 horizontal, 1 vertical
    int32_t reportId;
    bool dragging = false;
};

class KRNumberSliderDialog : public LViewDialog
{
public:
    KRNumberSliderDialog(const char* label, const char* title, double minimum, double maximum, double value);

    void BuildLayout() override;
    void FitToContent() override { Layout(); }
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    // The field's text clamped into the range becomes the value.
    bool ValidateOK() override;
    void Layout();

    KRNumberFieldView* Field();
    KRSliderView* Slider();

    double minimum, maximum, value;
    char label[260] = {};
    char title[260] = {};
};

// Runs the dialog modally in its host of 65 x 5 dialog units; true with the
// value when it ended with OK.
bool RunNumberSliderDialog(LWindow* owner, const char* label, const char* title, double minimum, double maximum,
                           double* value);
