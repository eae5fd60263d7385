/*
 * Keeps a number input and a slider in step, for whole numbers and for decimals. The slider holds
 * a position in per cent of the range, and the input holds the value itself. Each control reports
 * a change as a command; OnCommand updates the other control and, for typing and slider moves,
 * tells the owner. Writes made by the code run under a shared guard flag, which sends the commands
 * they raise to the base class instead of back into the update.
 */
#include "toolkit/paint/dialogs/slider_panel.h"

#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/layout/native_rows.h"

#include <langinfo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace controls_detail;

namespace {

// Sets the flag for the scope and puts back what it was.
class GuardScope
{
public:
    // Remembering the earlier state lets scopes nest: an inner one ending does not lift the guard
    // of the outer one.
    explicit GuardScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~GuardScope() { flag_ = before_; }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

private:
    bool& flag_;
    bool before_;
};

int Units(double units, float metric)
{
    return int(units * metric + 0.5);
}

// Position of v in [lo, hi] in per cent; an empty range has none and sits at 0.
double Percent(double v, double lo, double hi)
{
    // Values outside the range are not limited here: 30 in [0, 20] gives 150.
    return hi != lo ? (v - lo) / (hi - lo) * 100.0 : 0.0;
}

// The slider position of a percentage. A value the slider cannot show (NaN
// from a plug-in's parameter, or past the int range) must not reach the int
// conversion, which is undefined for it.
int32_t SliderPosition(double percent)
{
    if (std::isnan(percent))
        return 0;
    // Both bounds are exact as doubles, so the clamped value fits an int32_t.
    return int32_t(std::clamp(percent, -2147483648.0, 2147483647.0));
}

} // namespace

LSliderPanel::LSliderPanel()
{
    background.kind = kBackgroundWindowColour;
}

// The background painter is a member of this panel, so the view has to let go of it before it is
// destroyed.
LSliderPanel::~LSliderPanel()
{
    if (paintControl)
        paintControl->Detach();
    if (view)
        AttachBackgroundPainter(nullptr, this);
}

void LSliderPanel::CreateControls()
{
    AttachBackgroundPainter(&background, this);
    if (paintControl)
        paintControl->Redraw();
    LInputUpDown::Create(this, kSliderPanelInput, 0);
    if (auto* input = Find<LCocoaInputUpDownImpl>(this, kSliderPanelInput)) {
        // Typing in the text reports 7007, a click on the stepper 7009.
        SetCommandId(input->textField.get(), kSliderPanelTextEdited, &kCommandKeyTextChange);
        SetCommandId(input->stepper.get(), kSliderPanelStepped, &kCommandKeyClick);
    }
    LTrackBar::Create(this, kSliderPanelSlider, LTrackBarFlags{});
    // The slider has 100 steps whatever the range is, so over 0 to 1000 one step is worth 10.
    LTrackBar::SetRange(view.get(), kSliderPanelSlider, 0, 100);
    LTrackBar::SetCommand(view.get(), kSliderPanelSlider, kSliderPanelSliderMoved);
}

// With 7-pixel characters and a width of 300, the field takes 84 pixels and the slider runs from
// 94 for 201, ending 5 short of the right edge.
void LSliderPanel::OnLayout(int, int, int width, int height)
{
    int field = Units(12, charWidthPixels);
    // The font's line height alone could cut off the native control, so the control's own height
    // is the lower limit.
    const int input = std::max<int>(Units(1.29, charHeightPixels), TallestNativeControl(this, kSliderPanelInput));
    LWindow::MoveControl(this, kSliderPanelInput, 5, 0, field, input);
    LWindow::MoveControl(this, kSliderPanelSlider, field + 10, 0, width - 15 - field, height);
}

void LSliderPanel::EnableControls(bool enable)
{
    platform::View* v = view.get();
    if (!v)
        return;
    auto* input = Find<LCocoaInputUpDownImpl>(v, kSliderPanelInput);
    if (input)
        input->textField->setEnabled(enable);
    if (input)
        input->setEnabled(enable);
    if (auto* slider = Find<LCocoaTrackBarImpl>(v, kSliderPanelSlider))
        slider->SetEnabled(enable);
}

// Does nothing while there is no view to send from.
void LSliderPanel::NotifyOwner()
{
    if (view)
        SendCommandToOwner(view.get(), NotifyId());
}

// Whole numbers.

KRSliderEditDialog::KRSliderEditDialog(int32_t min, int32_t max, int32_t command)
{
    minimum = min;
    maximum = max;
    notifyCommand = command;
}

// The controls must exist first, as range and step are set on the input by its id.
void KRSliderEditDialog::Create()
{
    CreateControls();
    LInputUpDown::SetRange(view.get(), kSliderPanelInput, minimum, maximum);
    // One step is a 32nd of the range but at least 1: 0 to 100 steps by 3, and 0 to 10 by 1.
    LInputUpDown::SetStep(view.get(), kSliderPanelInput, std::max((maximum - minimum) / 32, 1));
}

int32_t KRSliderEditDialog::GetValue() const
{
    return LInputUpDown::GetValue(view.get(), kSliderPanelInput);
}

void KRSliderEditDialog::SyncSlider(int32_t value)
{
    // Halves up.
    LTrackBar::SetValue(view.get(), kSliderPanelSlider,
                        SliderPosition(std::floor(Percent(value, minimum, maximum) + 0.5)));
}

// Both writes happen under the guard and NotifyOwner is not called, so setting a value from code
// does not report it as a user's change. The slider rounds to the nearest per cent: 1 in 0 to 8 is
// 12.5 and shows as 13.
void KRSliderEditDialog::SetValue(int32_t value)
{
    GuardScope scope(guard);
    LTrackBar::SetValue(view.get(), kSliderPanelSlider,
                        SliderPosition(std::trunc(Percent(value, minimum, maximum) + 0.5)));
    LInputUpDown::SetValue(view.get(), kSliderPanelInput, value);
}

// A '-' is allowed only when the minimum is negative. An empty text, a lone '-', a '+' and spaces
// fail.
bool KRSliderEditDialog::IsValidText(const char* text, int32_t min, int32_t max)
{
    if (!text)
        return false;
    const char* p = text;
    if (min < 0 && *p == '-')
        ++p;
    if (!*p)
        return false;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9')
            return false;
    // A number too long for long long comes back as its limit, which lies outside any int32_t
    // range and so fails the test below.
    long long v = std::strtoll(text, nullptr, 10);
    return v >= min && v <= max;
}

// Checks the raw text of the field, not the input's numeric value. A bad text only brings up the
// tip: the slider still follows GetValue and the owner is still told.
void KRSliderEditDialog::OnTextEdited()
{
    auto* input = Find<LCocoaInputUpDownImpl>(this, kSliderPanelInput);
    if (!input)
        return;
    char text[260];
    CopyToBuffer260(text, input->textField->StringValue());
    if (!IsValidText(text, minimum, maximum)) {
        char message[260];
        std::snprintf(message, sizeof message, kSliderPanelRangeMessage, int(minimum), int(maximum));
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kSliderPanelText, message);
    } else {
        LWindow::HideBubbleTip(this, &bubbleTip);
    }
    {
        GuardScope scope(guard);
        SyncSlider(GetValue());
    }
    // Called after the guard scope has closed, so commands that the owner's handler causes in this
    // panel are handled normally.
    NotifyOwner();
}

void KRSliderEditDialog::OnCommand(int command, int extraDetail)
{
    // A set guard means the command comes from a write in progress. Handling it would let the two
    // controls answer each other's updates.
    if (guard) {
        LWindow::OnCommand(command, extraDetail);
        return;
    }
    switch (command) {
    case kSliderPanelStepped: {
        GuardScope scope(guard);
        LInputUpDown::SetValue(view.get(), kSliderPanelInput, GetValue());
        break;
    }
    case kSliderPanelSliderMoved: {
        {
            GuardScope scope(guard);
            int32_t position = LTrackBar::GetValue(view.get(), kSliderPanelSlider);
            // The fraction is dropped toward zero when written: position 25 gives 7 in 0 to 30
            // (from 7.5) and -22 in -30 to 0 (from -22.5).
            double v = minimum + double(maximum - minimum) * position / 100.0;
            LInputUpDown::SetValue(view.get(), kSliderPanelInput, std::trunc(v));
        }
        NotifyOwner();
        break;
    }
    case kSliderPanelTextEdited:
        OnTextEdited();
        break;
    default:
        LWindow::OnCommand(command, extraDetail);
        break;
    }
}

// Decimal values.

KRSliderDecimalDialog::KRSliderDecimalDialog(double min, double max, int32_t command, uint32_t decimalPlaces,
                                             bool decimal)
    : dmin(min), dmax(max), places(decimalPlaces), decimalMode(decimal)
{
    notifyCommand = command;
}

// The binding's places, limits and step are filled in before BindDecimalInput, which copies them
// to the input. The value command is set only once an input has been found.
void KRSliderDecimalDialog::Create()
{
    CreateControls();
    binding.places = ShownPlaces();
    binding.min = dmin;
    binding.max = dmax;
    // A 32nd of the range, so 0 to 16 steps by 0.5.
    binding.step = (dmax - dmin) * 0.03125;
    BindDecimalInput(this, kSliderPanelInput);
    if (binding.input)
        valueCommand = kSliderPanelTextEdited;
}

void KRSliderDecimalDialog::BindDecimalInput(LWindow* window, int32_t id)
{
    binding.window = window;
    // Window and id are kept even when no input is found, because later calls look the control up
    // again by them.
    binding.id = id;
    auto* input = Find<LCocoaInputUpDownImpl>(window, id);
    binding.input = input;
    if (!input)
        return;
    input->setDecimalPlaces(binding.places);
    input->setMin(binding.min);
    input->setMax(binding.max);
    input->setStep(binding.step);
}

// Callers hold the guard, since the command sent at the end is the one OnCommand treats as typing.
// A negative id means nothing is bound yet.
void KRSliderDecimalDialog::SetBoundValue(double value, bool ownPlaces)
{
    if (binding.id < 0)
        return;
    if (auto* input = Find<LCocoaInputUpDownImpl>(binding.window, binding.id)) {
        if (ownPlaces)
            input->setValueShowingOwnPlaces(value, kSliderPanelMostPlaces);
        else
            input->setValue(value);
        input->SetNeedsDisplay();
    }
    if (valueCommand >= 0 && view)
        SendCommandToView(view.get(), valueCommand);
}

void KRSliderDecimalDialog::SetValueDouble(double value)
{
    SetValueShown(value, false);
}

void KRSliderDecimalDialog::SetValueDoubleShowingOwnPlaces(double value)
{
    SetValueShown(value, true);
}

void KRSliderDecimalDialog::SetValueShown(double value, bool ownPlaces)
{
    GuardScope scope(guard);
    SetBoundValue(value, ownPlaces);
    // Cuts the fraction where the whole-number panel rounds: 1 in 0 to 8 is 12.5 per cent and
    // shows as 12.
    LTrackBar::SetValue(view.get(), kSliderPanelSlider,
                        SliderPosition(std::trunc(Percent(value, dmin, dmax))));
}

// The minimum becomes 1 whatever it was before, so a maximum of 17 gives a step of 0.5. The slider
// is not moved here; it fits the new range after the next value is set.
void KRSliderDecimalDialog::SetRangeDouble(double max)
{
    dmin = 1.0;
    dmax = max;
    binding.min = dmin;
    binding.max = dmax;
    binding.step = (max - 1.0) * 0.03125;
    binding.places = 3;
    if (auto* input = Find<LCocoaInputUpDownImpl>(binding.window, binding.id)) {
        input->setMin(binding.min);
        input->setMax(binding.max);
        input->setStep(binding.step);
        input->setDecimalPlaces(3);
    }
    decimalMode = true;
}

double KRSliderDecimalDialog::ClampedInputValue() const
{
    auto* input = Find<LCocoaInputUpDownImpl>(binding.window, binding.id);
    if (!input)
        return binding.min;
    // std::clamp needs its lower bound to be no greater than its upper one. The inner max ensures
    // that for a reversed range: with 5 and 3 the result is 5.
    return std::clamp(input->value(), dmin, std::max(dmin, dmax));
}

double KRSliderDecimalDialog::GetValueDouble() const
{
    return ClampedInputValue();
}

// No digit is demanded, so "-" and "." pass along with "-1.5"; an empty text, "1.2.3" and "1e5" do
// not.
bool KRSliderDecimalDialog::IsDecimalText(const char* text)
{
    if (!text)
        return false;
    const char* dp = nl_langinfo(RADIXCHAR);
    char separator = dp && *dp ? dp[0] : '.';
    const char* p = text;
    if (!*p)
        return false;
    if (*p == '-')
        ++p;
    bool point = false;
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9')
            continue;
        // The field itself always writes '.', so it passes beside the locale's.
        if ((*p == separator || *p == '.') && !point) {
            point = true;
            continue;
        }
        return false;
    }
    return true;
}

void KRSliderDecimalDialog::OnCommand(int command, int extraDetail)
{
    if (guard) {
        LWindow::OnCommand(command, extraDetail);
        return;
    }
    switch (command) {
    case kSliderPanelStepped: {
        // Read within the limits and written back, so a value beyond the range returns to its
        // nearest end.
        double v = ClampedInputValue();
        GuardScope scope(guard);
        SetBoundValue(v);
        break;
    }
    case kSliderPanelTextEdited: {
        // The slider gets this clamped number even when the text below fails the check, which only
        // adds a tip.
        double v = ClampedInputValue();
        if (auto* input = Find<LCocoaInputUpDownImpl>(this, kSliderPanelInput)) {
            char text[260];
            CopyToBuffer260(text, input->textField->StringValue());
            if (!IsDecimalText(text))
                LWindow::ShowControlBubbleTip(this, &bubbleTip, kSliderPanelText, kNotANumberMessage);
        }
        {
            GuardScope scope(guard);
            LTrackBar::SetValue(view.get(), kSliderPanelSlider,
                                SliderPosition(std::trunc(Percent(v, dmin, dmax))));
        }
        NotifyOwner();
        break;
    }
    case kSliderPanelSliderMoved: {
        {
            GuardScope scope(guard);
            int32_t position = LTrackBar::GetValue(view.get(), kSliderPanelSlider);
            // The fraction is kept, unlike in the whole-number panel: position 50 in 1 to 17 gives
            // 9, and position 51 gives 9.16.
            SetBoundValue(dmin + (dmax - dmin) * position / 100.0);
        }
        NotifyOwner();
        break;
    }
    default:
        LWindow::OnCommand(command, extraDetail);
        break;
    }
}
