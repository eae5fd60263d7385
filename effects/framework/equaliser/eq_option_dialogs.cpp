// What the equaliser shapes' option dialogs do with their values; their
// layouts, launcher and messages are in eq_presets.cpp.

#include "core/settings/settings_store.h"
#include "effects/framework/equaliser/eq_presets.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <algorithm>

namespace {

// Columns follow EQOptionRow. The first row is input 101 with label 103, default 8000, range 0 to
// 20000 in steps of 50; id 102 stays free for the input's stepper.
constexpr EQOptionRow kBandRows[] = {
    {101, 103, "StartFreq", 8000, 0, 20000, 50},
    {104, 106, "EndFreq", 12000, 0, 20000, 50},
    {107, 109, "Slope", 1000, 0, 20000, 50},
    {110, 112, "Amp", 20, 0, 60, 1},
};
constexpr EQOptionRow kNotchRows[] = {
    {101, 103, "StartFreq", 9750, 0, 20000, 50},
    {104, 106, "EndFreq", 10250, 0, 20000, 50},
};
constexpr EQOptionRow kPassRows[] = {
    {103, 105, "Freq", 4000, 0, 20000, 50},
    {107, 109, "Slope", 1000, 0, 20000, 50},
};
constexpr EQOptionRow kShelfRows[] = {
    {101, 103, "Freq", 4000, 0, 20000, 50},
    {104, 106, "Slope", 1000, 0, 20000, 50},
    {107, 109, "Amp", 20, 0, 60, 1},
};

} // namespace

void EQPresetOptionsDialog::Create()
{
    SetTitle(title);
    const EQOptionForm form = Form();
    if (form.count == 0 || !view)
        return;
    // The general ranges go in first, so AdjustInputs can replace single ones for a shape. Both
    // come before the values, which then meet the final ranges.
    PrepareOptionInputs(this, form);
    AdjustInputs();
    for (int i = 0; i < form.count; ++i)
        opening[i] = ReadSettingInt(section, form.rows[i].key, form.rows[i].def);
    // Each input reports the change, so the values are written once 300 ms on.
    SetOptionInputs(this, form, opening);
    // Set only once the opening values have been read, so CanClose can't write back numbers that
    // were never loaded.
    opened = true;
    NotifyOwner();
    LayOutOptionForm(this, form);
}

void EQPresetOptionsDialog::OnDestroy()
{
    KillAllTimers();
}

void EQPresetOptionsDialog::NotifyOwner()
{
    PostCommandToViewWindow(ownerView, kEQOptionsChangedMessage, 0, 0);
}

// Puts the defaults into the inputs without writing them itself. The inputs report the change,
// which starts the timer, and ApplyValues then stores them.
void EQPresetOptionsDialog::ResetDefaults()
{
    const EQOptionForm form = Form();
    int32_t values[kMaxValues] = {};
    for (int i = 0; i < form.count; ++i)
        values[i] = form.rows[i].def;
    SetOptionInputs(this, form, values);
    NotifyOwner();
}

void EQPresetOptionsDialog::ApplyValues()
{
    const EQOptionForm form = Form();
    int32_t values[kMaxValues] = {};
    ReadOptionInputs(this, form, values);
    for (int i = 0; i < form.count; ++i)
        WriteSettingInt(section, form.rows[i].key, values[i]);
    NotifyOwner();
}

bool EQPresetOptionsDialog::OnOK()
{
    // The pending write is cancelled and done at once, so an edit made less than 300 ms before OK
    // is kept.
    KillTimer(kApplyTimer);
    ApplyValues();
    PostCommandToViewWindow(ownerView, kEQOptionsAcceptedMessage, 0, 0);
    return true;
}

bool EQPresetOptionsDialog::CanClose()
{
    // A change still waiting for its timer is dropped with the dialog.
    KillTimer(kApplyTimer);
    // Edits are stored while the dialog is open, so cancelling has to write the opening values
    // over them.
    if (opened) {
        const EQOptionForm form = Form();
        for (int i = 0; i < form.count; ++i)
            WriteSettingInt(section, form.rows[i].key, opening[i]);
    }
    PostCommandToViewWindow(ownerView, kEQOptionsCancelledMessage, 0, 0);
    NotifyOwner();
    return true;
}

void EQPresetOptionsDialog::OnCommand(int command, int extraDetail)
{
    const EQOptionForm form = Form();
    // An edit only starts the timer here; the settings are written when it fires.
    if (FindOptionRow(form, command) >= 0) {
        SetTimer(kApplyTimer, kApplyDelayMs);
        return;
    }
    if (form.count > 0 && command == form.reset) {
        ResetDefaults();
        return;
    }
    LLayoutWindow::OnCommand(command, extraDetail);
}

void EQPresetOptionsDialog::ShowHelp()
{
    OpenHelpTopic("equalizer");
}

void EQPresetOptionsDialog::OnTimer(uint32_t id)
{
    if (id == kApplyTimer)
        ApplyValues();
}

EQOptionForm EQBandOptionsDialog::Form() const
{
    // The row count is given by hand and must match the table. It must also stay within
    // kMaxValues, the size of the arrays the values are read into.
    return {kBandRows, 4, 113, 23, 60, 19};
}

void EQBandOptionsDialog::AdjustInputs()
{
    if (presetIndex == 1 || presetIndex == 6)
        LTextStatic::SetText(this, 112, "Amplitude (dB):");
    // Shape 6 allows an amplitude of 20 at most, so an input holding 45 is read back as 20 there
    // and as 45 for the other shapes.
    LInputUpDown::SetRange(view.get(), 110, 0, presetIndex == 6 ? 20 : 60);
}

EQOptionForm EQNotchOptionsDialog::Form() const
{
    return {kNotchRows, 2, 108, 23, 60, 19};
}

EQOptionForm EQPassOptionsDialog::Form() const
{
    return {kPassRows, 2, 111, 23, 60, 19};
}

EQOptionForm EQShelfOptionsDialog::Form() const
{
    // The final 0 makes LayOutOptionForm measure the reset button's text instead of using a fixed
    // width.
    return {kShelfRows, 3, 111, 21, 20, 0};
}
