#pragma once

// The numeric input: a text input with a stepper at its right, typing
// filtered by a number formatter, the range answered at the end of editing
// with a bubble tip. Its id is N; its text field has N + 1. Numbers are
// written and read with '.' whatever the user's locale.

#include "platform/ui/list_controls.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/view_base.h"

#include <optional>
#include <string>

class LWindow;
class LDarkStateRecord;

inline constexpr const char* kNotANumberMessage = "You can only type a number here.";

class LNumberValueFormatter : public platform::Formatter
{
public:
    bool IsPartialStringValid(const std::u16string& proposed, std::string* error) override;
    void setDecimalFormat(bool decimal);
    bool isDecimal() const { return decimal_; }
    int maximumFractionDigits() const { return fractionDigits_; }
    void setMaximumFractionDigits(int digits) { fractionDigits_ = digits < 0 ? 0 : digits; }
    void clearPartialString() { nszPartialString.reset(); }
    uint64_t maximumTextLength() const { return _maximumTextLength; }
    void setMaximumTextLength(uint64_t n) { _maximumTextLength = n; }
    int minimumValue = 0;

    // The value as the field shows it: at most the fraction digits, no
    // grouping, trailing zeros dropped.
    std::string StringForValue(double value) const;
    // A whole number in the text (sign, digits, one point); false for "-",
    // ".", empty and anything with other characters.
    static bool ParseNumber(const std::string& text, double* out);
    // The fewest fraction digits, at most `most`, that write the value
    // exactly (to the precision of a double); -1 when it needs more.
    static int ExactPlaces(double value, int most);

    std::optional<std::u16string> nszPartialString;
    uint64_t _maximumTextLength = 0;

private:
    bool decimal_ = false;
    int fractionDigits_ = 0;
};

class LCocoaStepperImpl : public platform::Stepper, public LDarkThemeHooks
{
public:
    using platform::Stepper::Stepper;
    ~LCocoaStepperImpl() override;
    std::function<void()> onAction;

    // The dark appearance (dark/dark_values.cpp): hover and press by half.
    void EnableDarkThemeForView(bool on) override;
    bool DrawsDarkTheme() const override { return true; }
    void DrawRectDarkTheme(const LRectangle& rect, platform::Canvas& ctx) override;
    bool DrawsOverWidget() const override;
    void DrawRect(const platform::Rect& dirty, platform::Canvas* ctx) override;
    void DeallocDarkTheme() override;
    void SetFrame(const platform::Rect& frame) override;
    void handleFrameChangeDarkTheme();
    // The hover and press state, null while not dark.
    LDarkStateRecord* darkStateRecord() const;
    void UpdateTrackingAreas() override;
    void MouseDown(const platform::Event& e) override;
    void MouseUp(const platform::Event& e) override;
    void MouseMoved(const platform::Event& e) override;
    void MouseEntered(const platform::Event& e) override;
    void MouseExited(const platform::Event& e) override;

protected:
    void Action() override
    {
        if (onAction)
            onAction();
    }
};

class LDecimalInputControlNotify
{
public:
    virtual ~LDecimalInputControlNotify() = default;
    virtual void OnEnter() {}
    virtual void OnValueChanged() {}
};

class LCocoaInputUpDownImpl : public LCocoaViewBase, public LDarkThemeHooks
{
public:
    LCocoaInputUpDownImpl(platform::Rect frame, LWindow* window);
    ~LCocoaInputUpDownImpl() override;

    bool HoldsTaggedParts() const override { return true; }
    bool AcceptsFirstResponder() const override { return false; }
    void SetFrame(const platform::Rect& frame) override;
    bool PerformKeyEquivalent(const platform::Event& e) override;
    // The field and the stepper follow.
    void EnableDarkThemeForView(bool on) override;

    void setFormatDouble(int fractionDigits);
    void setFormatInteger();
    void setDecimalPlaces(int n);
    void setReadOnly(bool readOnly);
    void setMin(double v) { stepper->minValue = v; }
    double min() const { return stepper->minValue; }
    void setMax(double v) { stepper->maxValue = v; }
    double max() const { return stepper->maxValue; }
    void setStep(double v) { stepper->increment = v; }
    double step() const { return stepper->increment; }
    // Shows the value at the set decimal places.
    void setValue(double v);
    // Shows a value that is exact at up to `most` places with all of them,
    // even beyond the set places (a stored 6.259 is not shown as 6.26);
    // any other value as setValue does. A step or the next setValue goes
    // back to the set places.
    void setValueShowingOwnPlaces(double v, int most);
    void setTextFieldValue(double v);
    void setStepperValue(double v);
    // The typed value, not clamped; a text that is no number reads as the
    // stepper's last value.
    double value() const;
    void setID(int id);
    bool isEnabled() const { return textField->IsEnabled(); }
    void setEnabled(bool enabled);
    LNumberValueFormatter* formatter() const;

    LDecimalInputControlNotify* pNotify = nullptr;
    LWindow* pWindow = nullptr;
    platform::Ref<LCocoaTextInputImpl> textField;
    platform::Ref<LCocoaStepperImpl> stepper;

private:
    void ShowValue(double v);
    // Shows and reports the value with the formatter as it stands.
    void ApplyValue(double v);
    // The formatter back at the set places after a one-off widening.
    void RestorePlaces();
    int places_ = 0;
    void handleTextFieldChanged();
    void handleEndEditing();
    void stepperAction();
    uint64_t changedToken_ = 0, endToken_ = 0;
};

// Creation flags: read-only.
inline constexpr uint32_t kInputUpDownReadOnly = 1;

struct LInputUpDown
{
    static void Create(LWindow* window, int32_t id, uint32_t flags);
    static void CreateAt(LWindow* window, int32_t id, uint32_t flags, int x, int y, int width, int height);
    // Clamped to the range, as an integer; 0 when missing.
    static int GetValue(platform::View* view, int32_t id);
    static double GetValueDouble(platform::View* view, int32_t id);
    // Truncated, not clamped; 0 when missing.
    static int GetRawValue(platform::View* view, int32_t id);
    // Minimum 0 and the maximum.
    static void SetMax(platform::View* view, int32_t id, double max);
    static void Enable(platform::View* view, int32_t id, bool enable);
    static void SetValue(platform::View* view, int32_t id, double value);
    static void SetRange(platform::View* view, int32_t id, double min, double max);
    static void SetStep(platform::View* view, int32_t id, double step);
    static void SetDecimalPlaces(platform::View* view, int32_t id, int places);
    static void SetNotify(platform::View* view, int32_t id, LDecimalInputControlNotify* notify);
};
