/*
 * Sets up, reads, fills and lays out a column of numeric inputs described by an EQOptionForm, so
 * dialogs differ only in their tables. PrepareOptionInputs should run before values are set or
 * read, because reading relies on the ranges it gives the inputs. The functions keep no state of
 * their own: the values live in the window's controls and in the caller's arrays, which need room
 * for form.count entries.
 */
#include "effects/framework/equaliser/eq_option_values.h"

#include "core/formats/rounding.h"

#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cmath>

void PrepareOptionInputs(LWindow* window, const EQOptionForm& form)
{
    platform::View* v = window ? window->view.get() : nullptr;
    if (!v)
        return;
    for (int i = 0; i < form.count; ++i) {
        if (form.rows[i].max < form.rows[i].min)
            continue;
        LInputUpDown::SetRange(v, form.rows[i].input, form.rows[i].min, form.rows[i].max);
        LInputUpDown::SetStep(v, form.rows[i].input, form.rows[i].step);
    }
}

// With inputs 101 and 104, commands 101 and 102 give row 0, 104 and 105 give row 1, and a label id
// such as 103 gives -1. An input's id plus one must therefore not be another row's input.
int FindOptionRow(const EQOptionForm& form, int command)
{
    for (int i = 0; i < form.count; ++i)
        if (command == form.rows[i].input || command == form.rows[i].input + 1)
            return i;
    return -1;
}

void ReadOptionInputs(LWindow* window, const EQOptionForm& form, int32_t* values)
{
    platform::View* v = window ? window->view.get() : nullptr;
    // Without a view the row's default stands in, so the caller's array is filled either way.
    for (int i = 0; i < form.count; ++i)
        values[i] = v ? LInputUpDown::GetValue(v, form.rows[i].input) : form.rows[i].def;
}

void SetOptionInputs(LWindow* window, const EQOptionForm& form, const int32_t* values)
{
    platform::View* v = window ? window->view.get() : nullptr;
    if (!v)
        return;
    for (int i = 0; i < form.count; ++i)
        LInputUpDown::SetValue(v, form.rows[i].input, values[i]);
}

void LayOutOptionForm(LLayoutWindow* window, const EQOptionForm& form)
{
    if (!window || !window->view)
        return;
    const double C = window->charWidthPixels, L = window->charHeightPixels;
    LGUILayoutTable* root =
        window->rootTable.ResetWithMargins(RoundAddHalfTruncate(2 * C), RoundAddHalfTruncate(0.94 * L),
                                           RoundAddHalfTruncate(2 * C), RoundAddHalfTruncate(0.94 * L));
    auto gap = [&] {
        root->BeginRow();
        root->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * L), 100, 0));
        root->EndRow();
    };
    for (int i = 0; i < form.count; ++i) {
        // The gap goes between rows only; the one before the reset button is added after the loop.
        if (i)
            gap();
        AddLabelControlRowWeighted(root, window, form.rows[i].label,
                                   RoundAddHalfTruncate(form.labelChars * C), form.rows[i].input,
                                   RoundAddHalfTruncate(1.29 * L), form.weight);
    }
    gap();
    int resetWidth = RoundAddHalfTruncate(form.resetChars * C);
    if (form.resetChars <= 0) {
        char text[260];
        resetWidth =
            LControl::MeasureTextWidth(window, form.reset, LControl::GetText(window, form.reset, text)) +
            RoundAddHalfTruncate(2 * C);
    }
    root->BeginRow();
    // Equal stretching cells on both sides keep the button centred at its fixed width.
    root->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    root->AddControl(form.reset, resetWidth, RoundAddHalfTruncate(1.23 * L), 0, 0);
    root->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    root->EndRow();
    gap();
    root->AddDialogButtonRow(true, true, true, 0, -1, -1, -1);
    root->CloseRow();
    // The window grows to what the rows need, as a built dialog does.
    window->rootTable.Measure(2.0);
    window->rootTable.FitToWidth(window->rootTable.minWidth);
    int w = 0, h = 0;
    window->GetSize(&w, &h);
    const int needW = window->rootTable.minWidth, needH = window->rootTable.minHeight;
    // The window only grows. At 300 by 200 with a need of 340 by 180 and a button area of 40, it
    // becomes 340 by 220, and the rows are then laid out in the 180 above the buttons.
    if (needW > w || window->GetButtonAreaHeight() + needH > h) {
        LWindow::SetClientSize(window, std::max(w, needW), std::max(h, window->GetButtonAreaHeight() + needH),
                               false);
        window->GetSize(&w, &h);
    }
    window->OnLayout(0, 0, w, h - window->GetButtonAreaHeight());
}
