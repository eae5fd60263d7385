/*
 * Loads, shows and saves the auto normalize settings: an on/off switch, a detection percentage and
 * a method index. The panel reads the store when constructed, fills and lays out its controls in
 * Create, and writes the store only in OnOK. The page embeds that panel above its own buttons and
 * passes OK on to it. The two record functions pair a size with a builder that makes the raw
 * controls, which have to exist before Create can fill them.
 */
#include "effects/framework/dialogs/auto_normalize_settings.h"

#include "core/formats/rounding.h"

#include "core/settings/settings_store.h"
#include "effects/processors/level_measure.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/native_rows.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cmath>

namespace {

// Valid methods are 0 to 4. The index is the list row, the stored value and the argument of
// LevelMethodName, so the three must stay in step.
constexpr int kMethodCount = 5;

} // namespace

AutoNormalizeSettings ReadAutoNormalizeSettings()
{
    AutoNormalizeSettings s;
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kAutoNormalizeSection, "bEnabled", "1", text);
    // Detection is on when the setting is absent, and only a text beginning with 0 turns it off.
    s.enabled = text[0] != '0';
    s.detectPercent = ReadSettingInt(kAutoNormalizeSection, "iDetectPercent", kAutoNormalizeDefaultPercent);
    // Returned as stored, without a range check; the panel limits it when it selects the list row.
    s.method = ReadSettingInt(kAutoNormalizeSection, "iMethod", 0);
    return s;
}

void CreateAutoNormalizeControls(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    LButton::CreateCheckBox(window, kAutoNormalizeEnableId, "Enable Auto Normalize Detection", x + 18, y + 14,
                            548, 21);
    LTextStatic::CreateAt(window, kAutoNormalizeThresholdLabelId,
                          "Detection Threshold Below %:", LTextStaticStyle{}, x + 46, y + 42, 259, 21);
    // An empty text that only marks the place and id where the panel later creates the threshold
    // slider.
    LTextStatic::CreateAt(window, kAutoNormalizeThresholdId, "", LTextStaticStyle{}, x + 306, y + 40, 260,
                          25);
    // Created without rows; the panel's Create adds them.
    LPullDownList::CreateAt(window, kAutoNormalizeMethodId, x + 306, y + 72, 260);
    LTextStatic::CreateAt(window, kAutoNormalizeMethodLabelId,
                          "Auto Normalization Method:", LTextStaticStyle{}, x + 46, y + 74, 259, 21);
}

void CreateAutoNormalizeDialogControls(LWindow* window, int x, int y, bool create)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    // Without the create flag the call does no more than apply the theme.
    if (!create)
        return;
    // The buttons sit below the 102 high panel, at 118 to 139 of the dialog's 155. OK ends at 466
    // + 100 = 566, the same right edge as the panel's fields at 306 + 260.
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 118, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 466, y + 118, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 352, y + 118, 100, 21);
    if (window->view) {
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
        LButton::SetCancelKey(window->view.get());
    }
}

// The panel's size without buttons. The dialog record is as wide and 53 higher, which leaves the
// strip for Help, Cancel and OK.
LDialogGenData AutoNormalizePanelRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, 584, 102, "", false, CreateAutoNormalizeControls);
    return record;
}

LDialogGenData AutoNormalizeDialogRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, 584, 155, "Auto Normalize Settings", false, CreateAutoNormalizeDialogControls);
    return record;
}

// ---- the panel ----

AutoNormalizeSettingsPanel::AutoNormalizeSettingsPanel()
    : threshold(1, kAutoNormalizeDefaultPercent, kAutoNormalizeThresholdId)
{
    // Loaded before any window exists, so OnOK has valid values to write even if the panel was
    // never shown. The slider's range ends at the default percentage, so the threshold can be
    // lowered from the default but not raised above it.
    const AutoNormalizeSettings s = ReadAutoNormalizeSettings();
    enabled = s.enabled;
    detectPercent = s.detectPercent;
    method = s.method;
    loaded = true;
}

AutoNormalizeSettingsPanel::~AutoNormalizeSettingsPanel()
{
    // A slider without a view was never created, as when Create returned early.
    if (threshold.view)
        threshold.DestroyWindow();
}

void AutoNormalizeSettingsPanel::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    LButton::SetState(v, kAutoNormalizeEnableId, enabled ? 1 : 0);
    threshold.CreateAtPlaceholder(this, kAutoNormalizeThresholdId);
    threshold.SetValue(detectPercent);
    // Rows go in before one is selected.
    for (int i = 0; i < kMethodCount; ++i)
        LPullDownList::AddItem(v, kAutoNormalizeMethodId, LevelMethodName(i));
    // An out-of-range stored method still selects a row: 9 selects row 4 and -1 selects row 0. The
    // member itself changes only in OnOK.
    LPullDownList::SetSelectedIndex(v, kAutoNormalizeMethodId, std::clamp(method, 0, kMethodCount - 1));

    const double C = charWidthPixels, L = charHeightPixels;
    char text[260];
    // From here the table replaces the builder's fixed coordinates with sizes measured from the
    // font and the native controls.
    LGUILayoutTable* root = rootTable.ResetWithMargins(
        RoundAddHalfTruncate(2 * C), RoundAddHalfTruncate(0.7 * L), RoundAddHalfTruncate(2 * C), 0);
    root->BeginRow();
    // The box as tall as GTK draws it, so the threshold row starts under it.
    root->AddControl(
        kAutoNormalizeEnableId, LButton::GetCheckBoxIdealWidth(this, kAutoNormalizeEnableId),
        std::max<int>(RoundAddHalfTruncate(1.23 * L), TallestNativeControl(this, kAutoNormalizeEnableId)),
        100, 0);
    // The labels as wide as GTK draws their words on one line, which a
    // larger font makes wider than the platform font's measure.
    const int labelWidth =
        std::max({LControl::MeasureTextWidth(this, kAutoNormalizeThresholdLabelId,
                                             LControl::GetText(this, kAutoNormalizeThresholdLabelId, text)),
                  LControl::MeasureTextWidth(this, kAutoNormalizeMethodLabelId,
                                             LControl::GetText(this, kAutoNormalizeMethodLabelId, text)),
                  int(WidestNativeControl(this, kAutoNormalizeThresholdLabelId)),
                  int(WidestNativeControl(this, kAutoNormalizeMethodLabelId))});
    // The threshold and the list keep the builder's 260 points, or the
    // list's own width where GTK draws it wider.
    const int fieldWidth = std::max(RoundAddHalfTruncate(260 * GetBackingScaleFactor(v)),
                                    int(WidestNativeControl(this, kAutoNormalizeMethodId)));
    root->BeginRow();
    root->AddSpacer(RoundAddHalfTruncate(0.35 * L), 0);
    root->BeginRow();
    LGUILayoutTable* row = root->AddNestedTable(this);
    row->horizontalWeight = 60;
    row->BeginRow();
    row->AddControl(kAutoNormalizeThresholdLabelId, labelWidth, RoundAddHalfTruncate(1.23 * L), 0, 0);
    row->AddStandardSpacing();
    // The threshold is a window of its own, not a control found by id, so it needs a window cell
    // and is measured through its own view.
    row->AddCell(new LGUILayoutWindowCell(
        &threshold, fieldWidth,
        std::max<int>(RoundAddHalfTruncate(1.29 * L), TallestNativeControl(threshold.view.get())), 0, 0));
    row->CloseRow();
    root->BeginRow();
    root->AddSpacer(RoundAddHalfTruncate(0.35 * L), 0);
    root->BeginRow();
    row = root->AddNestedTable(this);
    row->horizontalWeight = 60;
    row->BeginRow();
    row->AddControl(kAutoNormalizeMethodLabelId, labelWidth, RoundAddHalfTruncate(1.23 * L), 0, 0);
    row->AddStandardSpacing();
    row->AddControl(
        kAutoNormalizeMethodId, fieldWidth,
        std::max<int>(RoundAddHalfTruncate(1.29 * L), TallestNativeControl(this, kAutoNormalizeMethodId)), 0,
        0);
    row->CloseRow();
    root->CloseRow();
    int w = 0, h = 0;
    GetSize(&w, &h);
    // Applies the new table at once at the current size, without waiting for a resize.
    OnLayout(0, 0, w, h);
}

void AutoNormalizeSettingsPanel::OnDestroy()
{
    if (threshold.view)
        threshold.DestroyWindow();
}

// The loop relies on the ids from the threshold to the method label forming one run that leaves
// out the check box; otherwise the box would disable itself and could not be ticked again.
void AutoNormalizeSettingsPanel::UpdateControls()
{
    if (!view)
        return;
    const bool on = LButton::GetState(view.get(), kAutoNormalizeEnableId) == 1;
    // EnableView also greys the static texts and reaches the list.
    for (int32_t id = kAutoNormalizeThresholdId; id <= kAutoNormalizeMethodLabelId; ++id)
        LControl::EnableView(LControl::Find(view.get(), id), on);
    // The slider's inner controls belong to its own window, so they are switched separately.
    if (threshold.view)
        threshold.EnableControls(on);
}

bool AutoNormalizeSettingsPanel::OnOK()
{
    if (view) {
        enabled = LButton::GetState(view.get(), kAutoNormalizeEnableId) == 1;
        // While detection is off, the threshold and method keep their earlier values, so turning
        // it on again brings them back.
        if (enabled) {
            if (threshold.view)
                detectPercent = threshold.GetValue();
            method = LPullDownList::GetSelectedIndex(view.get(), kAutoNormalizeMethodId);
        }
    }
    // All three values are written each time, also when there is no window to read from.
    WriteSettingString(kSettingsCurrentUser, kAutoNormalizeSection, "bEnabled", enabled ? "1" : "0");
    WriteSettingInt(kAutoNormalizeSection, "iDetectPercent", detectPercent);
    WriteSettingInt(kAutoNormalizeSection, "iMethod", method);
    return true;
}

// ---- the page ----

AutoNormalizeOptionsPage::~AutoNormalizeOptionsPage()
{
    if (panel.view)
        panel.DestroyWindow();
}

void AutoNormalizeOptionsPage::Create()
{
    if (!view)
        return;
    // The cast picks the base class's Create with a parent and a record, which the panel's own
    // Create() without arguments hides.
    static_cast<LEmbeddedWindow&>(panel).Create(this, AutoNormalizePanelRecord());
    // Asked only after creation, when the panel has its real size for the cell below.
    int pw = 0, ph = 0;
    panel.GetContentSize(&pw, &ph);
    LGUILayoutTable* root = rootTable.ResetWithMargins(0, 0, 0, 0);
    root->BeginRow();
    root->AddCell(new LEmbeddedWindowCell(&panel, pw, ph, 100, 0));
    root->CloseRow();
    int w = 0, h = 0;
    GetSize(&w, &h);
    // The button area is taken off the height so that the panel does not cover OK and Cancel.
    OnLayout(0, 0, w, h - GetButtonAreaHeight());
}

void AutoNormalizeOptionsPage::OnDestroy()
{
    if (panel.view)
        panel.DestroyWindow();
}

bool AutoNormalizeOptionsPage::OnOK()
{
    // The panel reads its controls and saves; the page has no settings of its own.
    panel.OnOK();
    return true;
}

void AutoNormalizeOptionsPage::ShowHelp()
{
    OpenHelpTopic("normalize");
}

bool RunAutoNormalizeSettingsDialog(platform::View* ownerView)
{
    // A new page for each run means that its panel reads the store again, so changes dropped by an
    // earlier Cancel do not reappear.
    AutoNormalizeOptionsPage page;
    return page.RunDialog(ownerView, AutoNormalizeDialogRecord());
}
