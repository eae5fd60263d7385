#pragma once

// The page of generated controls for an effect without a page of its own:
// one row per parameter, its label (5000 + 2i, "Name (unit):" or "Name:")
// and its control (5001 + 2i) by the parameter's kind: a slider with a whole
// number edit, a slider with a two-place stepper, a dB control or a check
// box. A change that gives the effect a different value sets it and sends
// command 2000 to the window above.

#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/paint/background_painter.h"

#include <cstdint>
#include <vector>

class KRSliderDecimalDialog;
class KRSliderEditDialog;
class LSoundProcess;

inline constexpr int32_t kGenericLabelFirstId = 5000;
inline constexpr int32_t kGenericControlFirstId = 5001;
inline constexpr int32_t kGenericParamChanged = 2000;

class GenericParamEditor : public LEmbeddedWindow
{
public:
    // effect: not owned, may be null (an empty page).
    explicit GenericParamEditor(LSoundProcess* effect);
    ~GenericParamEditor() override;

    using LEmbeddedWindow::Create;
    // The background, the controls and the layout.
    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;

    // Makes the rows afresh; the old slider panels die after the current
    // event (the call may come from one of them).
    void BuildControls();
    // Puts the effect's values into the controls without changing the effect.
    void UpdateValues();
    // Shows another effect (rebuilds when the page exists).
    void SetEffect(LSoundProcess* effect);

    struct IntegerItem
    {
        KRSliderEditDialog* panel; // owned until handed to the deletion list
        int32_t id, index, kind;
        int32_t minimum, maximum;
    };
    struct DecimalItem
    {
        KRSliderDecimalDialog* panel;
        int32_t id, index, kind;
        double minimum, maximum;
    };
    struct ControlRecord
    {
        int32_t id, index;
    };

    LSoundProcess* effect = nullptr;
    std::vector<IntegerItem> integers;
    std::vector<DecimalItem> decimals;
    std::vector<ControlRecord> decibels;
    std::vector<ControlRecord> checks;
    LBackgroundPainter background;

private:
    void ClearItems();
    void BuildLayout();
    // Sets the parameter and tells the owner when value differs from the
    // effect's current one at the description's width.
    void Apply(int32_t index, int32_t kind, int64_t integer, double real);
};
