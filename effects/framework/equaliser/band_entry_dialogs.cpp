/*
 * Builds two small entry dialogs, one for a whole number of hertz and one for a decimal Q. A
 * record pairs size and title with a builder that puts the controls at fixed places. Create then
 * adds the slider panel, sets its start value and lays everything out again in a table scaled by
 * the character size. OnOK reads the input back into the public field the dialog was constructed
 * with, which is where a caller finds the answer.
 */
#include "effects/framework/equaliser/band_entry_dialogs.h"

#include "toolkit/controls/number_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>

namespace {

int Units(double units, double metric)
{
    // Adding 0.5 before the cut rounds positive sizes to the nearest pixel: 0.94 of a 17 pixel
    // line is 15.98 and gives 16.
    return int(units * metric + 0.5);
}

void CreateEntryControls(LWindow* window, int x, int y, bool create, const char* label, int labelWidth,
                         int width)
{
    if (!window)
        return;
    LTextStatic::CreateAt(window, kBandEntryLabelId, label, LTextStaticStyle{}, x + 18, y + 16, labelWidth,
                          21);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 46, width);
    // Label and separator are made in either case; only the buttons depend on create.
    if (!create)
        return;
    // Buttons are placed back from the right end of the separator. With x = 0 and a width of 484
    // that end is 502, so OK starts at 402 and Cancel at 288, 14 pixels apart, and 18 pixels
    // remain to the dialog's edge at 520.
    const int right = x + 18 + width;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 62, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", right - 100, y + 62, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", right - 214, y + 62, 100, 21);
    if (window->view) {
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
        LButton::SetCancelKey(window->view.get());
    }
}

// One row of the label (its own width) and the panel, then the buttons.
void LayOut(LLayoutWindow* dialog, LEmbeddedWindow* panel)
{
    const double cw = dialog->charWidthPixels, lh = dialog->charHeightPixels;
    LGUILayoutTable* inner =
        dialog->rootTable.ResetWithMargins(Units(2, cw), Units(0.94, lh), Units(2, cw), Units(0.94, lh));
    char text[260];
    // Measured from the text the control holds, so one layout serves both dialogs and their
    // different labels.
    const int32_t tw = LControl::MeasureTextWidth(dialog, kBandEntryLabelId,
                                                  LControl::GetText(dialog, kBandEntryLabelId, text));
    inner->BeginRow();
    inner->AddControl(kBandEntryLabelId, tw, Units(1.23, lh), 0, 0);
    inner->AddStandardSpacing();
    inner->AddCell(new LGUILayoutWindowCell(panel, Units(10, cw), Units(1.29, lh), 100, 0));
    inner->CloseRow();
    dialog->rootTable.AddDialogButtonRow(true, true, true, 0, -1, -1, -1);
    // The table has only now been filled, so a layout pass with the current size is run by hand to
    // move the controls off their fixed places.
    int width = 0, height = 0;
    dialog->GetSize(&width, &height);
    dialog->OnLayout(0, 0, width, height);
}

} // namespace

void CreateFrequencyEntryControls(LWindow* window, int x, int y, bool create)
{
    CreateEntryControls(window, x, y, create, "Frequency (Hz):", 241, 484);
}

void CreateBandwidthEntryControls(LWindow* window, int x, int y, bool create)
{
    CreateEntryControls(window, x, y, create, "Bandwidth Q:", 221, 444);
}

LDialogGenData FrequencyEntryRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, 520, 99, "Change Frequency", false, CreateFrequencyEntryControls);
    return record;
}

LDialogGenData BandwidthEntryRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, 480, 99, "Change Bandwidth Q", false, CreateBandwidthEntryControls);
    return record;
}

// Virtual calls from a base destructor no longer reach this class. Destroying the window here lets
// OnDestroy below run while the panel member still exists.
EQFrequencyEntryDialog::~EQFrequencyEntryDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void EQFrequencyEntryDialog::Create()
{
    panel.CreateAtPlaceholder(this, kBandEntryPanelId);
    panel.SetValue(frequency);
    LayOut(this, &panel);
}

bool EQFrequencyEntryDialog::OnOK()
{
    frequency = std::clamp(LInputUpDown::GetValue(panel.view.get(), kSliderPanelInput), 10, 20000);
    return true;
}

void EQFrequencyEntryDialog::ShowHelp()
{
    OpenHelpTopic("equalizer");
}

void EQFrequencyEntryDialog::OnDestroy()
{
    // The panel has a window of its own, which exists only if Create ran.
    if (panel.view)
        panel.DestroyWindow();
}

EQBandwidthEntryDialog::~EQBandwidthEntryDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void EQBandwidthEntryDialog::Create()
{
    panel.CreateAtPlaceholder(this, kBandEntryPanelId);
    // The input takes far more than the slider shows.
    panel.binding.min = kInputMin;
    panel.binding.max = kInputMax;
    panel.binding.step = 0.1;
    panel.binding.places = 3;
    // Follows the binding's limits and precedes the value, so that a Q of 50, beyond the slider's
    // 20, is set on an input with the wide range. Three places are what the lower limit 0.002
    // needs.
    panel.BindDecimalInput(&panel, kSliderPanelInput);
    panel.SetValueDouble(q);
    LayOut(this, &panel);
}

bool EQBandwidthEntryDialog::OnOK()
{
    // The value is clamped as a double and only then narrowed to the float field.
    if (panel.view && LControl::Find(panel.view.get(), kSliderPanelInput))
        q = float(std::clamp(LInputUpDown::GetValueDouble(panel.view.get(), kSliderPanelInput), kInputMin,
                             kInputMax));
    else
        q = float(kInputMin);
    return true;
}

void EQBandwidthEntryDialog::ShowHelp()
{
    OpenHelpTopic("equalizer");
}

void EQBandwidthEntryDialog::OnDestroy()
{
    if (panel.view)
        panel.DestroyWindow();
}
