/*
 * Loads a filter shape's numbers from its settings section into the inputs and writes every later
 * edit straight back. Create reads the stored values, fills the inputs and ends in Apply, which
 * reads the inputs again, stores the whole set and posts the change to the owner. The derived
 * classes supply the row table, the record and the section name that these shared steps work on.
 */
#include "effects/framework/equaliser/filter_settings_windows.h"

#include "core/settings/settings_store.h"
#include "effects/framework/equaliser/eq_presets.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

namespace {

// Row order fixes the meaning of the values array: row 0 is what StartFrequency returns, row 1
// what EndFrequency returns.
constexpr EQOptionRow kNotchRows[] = {
    {101, 103, "FrequencyStart", 9750, 0, 20000, 50},
    {104, 106, "FrequencyEnd", 10250, 0, 20000, 50},
};
constexpr EQOptionRow kHighPassRows[] = {
    {103, 105, "Frequency", 4000, 0, 20000, 50},
    {107, 109, "Slope", 1000, 0, 20000, 50},
};
// Same order as the accessors: Frequency is values[0], Slope values[1], Amplitude values[2].
constexpr EQOptionRow kHighShelfRows[] = {
    {101, 103, "Frequency", 4000, 0, 20000, 50},
    {104, 106, "Slope", 1000, 0, 20000, 50},
    {107, 109, "Amplitude", 20, 0, 60, 1},
};

LDialogGenData MakeRecord(int w, int h, const char* title, LDialogBuildFunction build)
{
    LDialogGenData record;
    SetDialogGenData(&record, w, h, title, true, build);
    return record;
}

} // namespace

void EQFilterSettingsWindow::Create()
{
    SetTitle(title);
    const EQOptionForm form = Form();
    PrepareOptionInputs(this, form);
    AdjustInputs();
    for (int i = 0; i < form.count; ++i)
        values[i] = ReadSettingInt(Section(), form.rows[i].key, form.rows[i].def);
    // One write of the whole set below rather than one per input filled.
    filling_ = true;
    SetOptionInputs(this, form, values);
    filling_ = false;
    LayOutOptionForm(this, form);
    // Runs without any edit too, so opening the window stores the defaults for missing keys and
    // tells the owner once.
    Apply();
}

void EQFilterSettingsWindow::Apply()
{
    const EQOptionForm form = Form();
    ReadOptionInputs(this, form, values);
    for (int i = 0; i < form.count; ++i)
        WriteSettingInt(Section(), form.rows[i].key, values[i]);
    // The numbers are already stored at this point; a window without an owner only skips the
    // notice.
    if (owner && owner->view)
        PostCommandToViewWindow(owner->view.get(), kFilterSettingsChangedMessage, 0, 0);
}

bool EQFilterSettingsWindow::OnOK()
{
    Apply();
    return true;
}

void EQFilterSettingsWindow::OnCommand(int command, int extraDetail)
{
    const EQOptionForm form = Form();
    // Input commands end here even while filling_ is set, so they never reach the base class.
    if (FindOptionRow(form, command) >= 0) {
        if (!filling_)
            Apply();
        return;
    }
    // Reset goes through the inputs and then through a single Apply, so the section and the owner
    // get the whole default set at once.
    if (command == form.reset) {
        int32_t defaults[kMaxValues] = {};
        for (int i = 0; i < form.count; ++i)
            defaults[i] = form.rows[i].def;
        filling_ = true;
        SetOptionInputs(this, form, defaults);
        filling_ = false;
        Apply();
        return;
    }
    LLayoutWindow::OnCommand(command, extraDetail);
}

void EQFilterSettingsWindow::ShowHelp()
{
    OpenHelpTopic("equalizer");
}

LDialogGenData LEQBandPassDlg::Record() const
{
    return MakeRecord(720, 195, title, CreateBandOptionsControls);
}

EQOptionForm LEQBandPassDlg::Form() const
{
    // The three families share one section, so the prefix keeps their numbers apart: shape 1 uses
    // "BandPassSlope", shape 2 "BandStopSlope".
    const char* family = shapeIndex == 1 ? "BandPass" : shapeIndex == 2 ? "BandStop" : "Boost";
    const char* names[4] = {"FrequencyStart", "FrequencyEnd", "Slope", "Amp"};
    const int32_t ids[4][2] = {{101, 103}, {104, 106}, {107, 109}, {110, 112}};
    const int32_t defaults[4] = {8000, 12000, 1000, 20};
    for (int i = 0; i < 4; ++i) {
        // A row holds only a pointer to its key, so the strings live in the window and outlast
        // this call; the next call rewrites both arrays.
        keys_[i] = std::string(family) + names[i];
        rows_[i] = {ids[i][0], ids[i][1],          keys_[i].c_str(), defaults[i],
                    0,         i < 3 ? 20000 : 60, i < 3 ? 50 : 1};
    }
    // The amplitude's range only for the three shapes it serves.
    if (shapeIndex == 6)
        rows_[3].max = 20;
    else if (shapeIndex != 1 && shapeIndex != 2)
        rows_[3].max = -1;
    return {rows_, 4, 113, 25, 60, 15};
}

void LEQBandPassDlg::AdjustInputs()
{
    LTextStatic::SetText(this, 112, "Amplitude (dB):");
}

LDialogGenData LEQNotchDlg::Record() const
{
    return MakeRecord(560, 155, title, CreateNotchOptionsControls);
}

EQOptionForm LEQNotchDlg::Form() const
{
    return {kNotchRows, 2, 108, 25, 60, 15};
}

LDialogGenData LEQHighPassDlg::Record() const
{
    return MakeRecord(680, 147, title, CreatePassOptionsControls);
}

EQOptionForm LEQHighPassDlg::Form() const
{
    return {kHighPassRows, 2, 111, 25, 60, 15};
}

LDialogGenData LEQHighShelfDlg::Record() const
{
    return MakeRecord(560, 179, title, CreateShelfOptionsControls);
}

EQOptionForm LEQHighShelfDlg::Form() const
{
    return {kHighShelfRows, 3, 111, 25, 60, 15};
}
