/*
 * Loads the De-esser's settings from the store into a check box and three sliders, and writes them
 * back when OK is pressed. Two converters stand between the store and the sliders, because two of
 * the values are stored as factors and shown as percents. The layout procedure leaves
 * placeholders, Create puts the sliders on them and sets their values, and UpdateControls greys
 * them while automatic detection is on. Restoring defaults changes the sliders alone, so nothing
 * reaches the store before OnOK.
 */
#include "effects/framework/dialogs/deesser_dialog.h"

#include "core/settings/settings_store.h"
#include "core/text/number_text.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr const char* kSection = "Settings";

} // namespace

// A null or unreadable text parses as 0 and therefore gives 100 percent.
int32_t DeesserPercentOfFactor(const char* text)
{
    const float value = static_cast<float>(std::strtod(text ? text : "", nullptr));
    // Float precision decides the result, since the fraction is cut and not rounded: "0.95" gives
    // just over 5 and shows 5, while "0.33" gives about 66.99999 and shows 66, the default
    // strength. Doing this in double or rounding it would change what stored values show.
    const float percent = (1.0f - value) * 100.0f;
    // strtod also accepts "inf" and "nan", which have no percent.
    if (!std::isfinite(percent))
        return 0;
    // Converting a float outside the int32_t range is undefined, so the value is held within plus
    // or minus 2e9 first.
    return static_cast<int32_t>(std::trunc(std::fmax(std::fmin(percent, 2e9f), -2e9f)));
}

std::string DeesserFactorText(int32_t percent)
{
    // 66 percent becomes a factor of about 0.34, and DeesserPercentOfFactor turns that text back
    // into 66.
    const float factor = 1.0f - static_cast<float>(percent) / 100.0f;
    char text[260];
    FormatDouble(text, 8, 'f', factor);
    return text;
}

DeesserSettings ReadDeesserSettings()
{
    DeesserSettings s;
    // Just a leading '0' turns automatic detection off; an absent or empty setting leaves it on.
    s.automatic = SettingText(kSection, "DeesserAuto", "")[0] != '0';
    s.sensitivity =
        DeesserPercentOfFactor(SettingText(kSection, "DeesserDetectionThreshold", "0.95").c_str());
    s.frequency = ReadSettingInt(kSection, "DeesserAnalysisFrequency", 2700);
    s.strength = DeesserPercentOfFactor(SettingText(kSection, "DeesserCompressionRate", "0.33").c_str());
    return s;
}

void WriteDeesserSettings(const DeesserSettings& s)
{
    WriteSettingString(kSettingsCurrentUser, kSection, "DeesserAuto", s.automatic ? "1" : "0");
    WriteSettingString(kSettingsCurrentUser, kSection, "DeesserDetectionThreshold",
                       DeesserFactorText(s.sensitivity).c_str());
    WriteSettingInt(kSection, "DeesserAnalysisFrequency", s.frequency);
    WriteSettingString(kSettingsCurrentUser, kSection, "DeesserCompressionRate",
                       DeesserFactorText(s.strength).c_str());
}

void LayoutDeesserDialog(LWindow* window, int x, int y, bool standalone)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LButton::CreateCheckBox(window, kDeesserAutoId, "Auto", x + 18, y + 14, 540, 21);
    const struct
    {
        int32_t label, slider;
        const char* text;
        int top;
    } rows[] = {
        {kDeesserSensitivityLabelId, kDeesserSensitivityId, "Sensitivity (%):", 40},
        {kDeesserFrequencyLabelId, kDeesserFrequencyId, "Analysis Frequency (Hz):", 72},
        {kDeesserStrengthLabelId, kDeesserStrengthId, "Compression Strength (%):", 104},
    };
    // The empty static text in every row is a placeholder: Create later puts a slider there under
    // the same id.
    for (const auto& r : rows) {
        LTextStatic::CreateAt(window, r.label, r.text, LTextStaticStyle{}, x + 18, y + r.top + 2, 188, 21);
        LTextStatic::CreateAt(window, r.slider, "", LTextStaticStyle{}, x + 207, y + r.top, 351, 25);
    }
    LSeparator::CreateAt(window, kDeesserSeparatorId, x + 18, y + 136, 540);
    // The help button takes 21 points and a gap of 12, so "Restore Defaults" starts at x + 51 when
    // standalone and at x + 18 otherwise.
    int left = x + 18;
    if (standalone) {
        LButton::CreatePushButtonAt(window, kCmdHelp, "", left, y + 152, 21, 21);
        left += 21 + 12;
    }
    LButton::CreatePushButtonAt(window, kDeesserRestoreDefaultsId, "Restore Defaults", left, y + 152, 160, 21);
    if (!standalone)
        return;
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 344, y + 152, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 458, y + 152, 100, 21);
    if (window->view) {
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
        LButton::SetCancelKey(window->view.get());
    }
}

LDialogGenData DeesserDialogRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, kDeesserWidth, kDeesserHeight, "De-esser", true, LayoutDeesserDialog);
    return record;
}

DeesserDialog::DeesserDialog()
    : sensitivity(1, 100, kDeesserSensitivityId), frequency(300, 10000, kDeesserFrequencyId),
      strength(1, 100, kDeesserStrengthId)
{
}

DeesserDialog::~DeesserDialog()
{
    // Destroys the slider windows while the slider members still exist.
    OnDestroy();
}

void DeesserDialog::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const DeesserSettings s = ReadDeesserSettings();
    LButton::SetState(v, kDeesserAutoId, s.automatic ? 1 : 0);
    // The sliders need their windows before they take values, and UpdateControls comes last
    // because it skips a slider without a view.
    sensitivity.CreateAtPlaceholder(this, kDeesserSensitivityId);
    frequency.CreateAtPlaceholder(this, kDeesserFrequencyId);
    strength.CreateAtPlaceholder(this, kDeesserStrengthId);
    sensitivity.SetValue(s.sensitivity);
    frequency.SetValue(s.frequency);
    strength.SetValue(s.strength);
    UpdateControls();
}

void DeesserDialog::OnDestroy()
{
    for (KRSliderEditDialog* slider : {&sensitivity, &frequency, &strength})
        if (slider->view)
            slider->DestroyWindow();
}

void DeesserDialog::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const bool manual = LButton::GetState(v, kDeesserAutoId) != 1;
    for (int32_t id : {kDeesserSensitivityLabelId, kDeesserFrequencyLabelId, kDeesserStrengthLabelId})
        LControl::EnableView(LControl::Find(v, id), manual);
    for (KRSliderEditDialog* slider : {&sensitivity, &frequency, &strength})
        if (slider->view)
            slider->EnableControls(manual);
}

bool DeesserDialog::OnOK()
{
    platform::View* v = view.get();
    if (!v)
        return false;
    // The sliders are stored also while automatic detection greys them.
    DeesserSettings s;
    s.automatic = LButton::GetState(v, kDeesserAutoId) == 1;
    s.sensitivity = sensitivity.GetValue();
    s.frequency = frequency.GetValue();
    s.strength = strength.GetValue();
    WriteDeesserSettings(s);
    return true;
}

void DeesserDialog::OnCommand(int command, int extraDetail)
{
    if (command == kDeesserRestoreDefaultsId) {
        // The defaults come from the member initialisers of DeesserSettings (5, 2700, 66). The
        // "Auto" box keeps its state.
        const DeesserSettings defaults;
        sensitivity.SetValue(defaults.sensitivity);
        frequency.SetValue(defaults.frequency);
        strength.SetValue(defaults.strength);
        return;
    }
    // The base class sees the command first; the sliders are then enabled or greyed by the new
    // state of the box.
    LWindow::OnCommand(command, extraDetail);
    if (command == kDeesserAutoId)
        UpdateControls();
}

void DeesserDialog::ShowHelp()
{
    OpenHelpTopic("deesser");
}

bool RunDeesserDialog(platform::View* ownerView)
{
    DeesserDialog dialog;
    return dialog.RunDialog(ownerView, DeesserDialogRecord());
}
