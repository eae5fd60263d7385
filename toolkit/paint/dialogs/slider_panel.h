#pragma once

// The slider-and-number rows of effect dialogs: a small embedded window with
// a numeric input and stepper (7002, its text field 7003) left of a slider
// (7001, 0..100 as per cent of the range). Each user change is reported to
// the owner window with the panel's notify command. Typing validates the text
// (7007), the stepper clamps and writes back (7009), the slider sets the
// number (7004). A guard keeps the echo of the panel's own changes away.

#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/paint/background_painter.h"

#include <cstdint>

class LPaintControl;

inline constexpr int32_t kSliderPanelSlider = 7001;
inline constexpr int32_t kSliderPanelInput = 7002;
inline constexpr int32_t kSliderPanelText = 7003;
inline constexpr int32_t kSliderPanelSliderMoved = 7004;
inline constexpr int32_t kSliderPanelTextEdited = 7007;
inline constexpr int32_t kSliderPanelStepped = 7009;

// The most places a value set by the dialog shows beyond the panel's own.
inline constexpr int kSliderPanelMostPlaces = 6;

inline constexpr const char* kSliderPanelRangeMessage = "Please enter values from %d to %d.";

class LSliderPanel : public LEmbeddedWindow
{
public:
    LSliderPanel();
    ~LSliderPanel() override;

    // The input at (5, 0), 12 character widths by 1.29 lines; the slider
    // right of it over the rest of the panel, minus 15 pixels.
    void OnLayout(int x, int y, int width, int height) override;
    // Enables or disables the text, the input and the slider.
    void EnableControls(bool enable);

    LBackgroundPainter background;
    LPaintControl* paintControl = nullptr; // not owned
    int32_t minimum = 0, maximum = 0;
    bool guard = false;
    int32_t notifyCommand = -1; // -1: the placeholder id

protected:
    // The background, the input with its commands and the slider.
    void CreateControls();
    void NotifyOwner();
    int32_t NotifyId() const { return notifyCommand >= 0 ? notifyCommand : placeholderId; }
};

// Whole numbers over [minimum, maximum].
class KRSliderEditDialog : public LSliderPanel
{
public:
    KRSliderEditDialog(int32_t min, int32_t max, int32_t command);

    void Create() override;
    void OnCommand(int command, int extraDetail) override;
    void SetValue(int32_t value);
    // The input's value clamped to the range.
    int32_t GetValue() const;

    // A typed text: digits only, one leading '-' when the minimum is
    // negative, not empty, and inside the range. The value is read unclamped.
    static bool IsValidText(const char* text, int32_t min, int32_t max);

private:
    void OnTextEdited();
    void SyncSlider(int32_t value);
};

// Decimal values; the number of places shown, 0 meaning 3 in decimal mode.
class KRSliderDecimalDialog : public LSliderPanel
{
public:
    KRSliderDecimalDialog(double min, double max, int32_t command, uint32_t places, bool decimal);

    void Create() override;
    void OnCommand(int command, int extraDetail) override;
    // Shows the value at the panel's places.
    void SetValueDouble(double value);
    // The same for a value the dialog read back (a stored preset, a table
    // entry): one exact at more places than the panel's shows them all, so
    // a stored 6.259 in a two-place panel is 6.259, not 6.26. Computed
    // values (a duration, a conversion) go through SetValueDouble.
    void SetValueDoubleShowingOwnPlaces(double value);
    // Range 1.0 to the maximum, 3 places, decimal mode on.
    void SetRangeDouble(double max);
    double GetValueDouble() const;

    // The input the panel drives: places, range and step go to it when it
    // is a numeric input.
    struct Binding
    {
        int32_t places = 0;
        double min = 0, max = 0, step = 0;
        LWindow* window = nullptr;
        int32_t id = -1;
        platform::View* input = nullptr; // not owned; null when not a numeric input
    };
    void BindDecimalInput(LWindow* window, int32_t id);
    // Shows the value in the bound input, then sends the value command to
    // the panel (at once) unless it is negative. With ownPlaces a value
    // exact at up to kSliderPanelMostPlaces places shows all of them.
    void SetBoundValue(double value, bool ownPlaces = false);

    // Not empty: an optional '-', then digits with at most one decimal
    // separator (the locale's, or '.'); a lone '-' passes.
    static bool IsDecimalText(const char* text);

    double dmin = 0, dmax = 0;
    uint32_t places = 0;
    Binding binding;
    int32_t valueCommand = -1;
    bool decimalMode = false;

private:
    void SetValueShown(double value, bool ownPlaces);
    double ClampedInputValue() const;
    int32_t ShownPlaces() const { return decimalMode ? (places ? int32_t(places) : 3) : 0; }
};
