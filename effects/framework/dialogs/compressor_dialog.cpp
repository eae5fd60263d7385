/*
 * Wraps the compressor settings panel in an effect dialog and builds the preview sound from stored
 * values. A change in the panel arrives as a message and goes on to ValuesChanged, while
 * MakePreviewStream reads the curve from the settings again for each stream. The panel must
 * therefore have stored a change before it sends the message.
 */
#include "effects/framework/dialogs/compressor_dialog.h"

#include "core/formats/rounding.h"

#include "core/settings/settings_store.h"
#include "effects/framework/base/drc_settings.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cmath>

void MakeStoredCompressorStream(LSoundSource& out, const LSoundSource& input)
{
    // The stream bakes the curve into its gain table when it is made.
    DRCCurve curve;
    ReadDRCCurvePoints(curve, kDRCPointsSection);
    // Holds the address of the local curve, so neither may be used beyond this function.
    DRCSettingsProcess process(&curve, false, nullptr, false);
    process.CreateStream(out, input);
}

CompressorDialog::CompressorDialog(const LSoundSource& play, const LSoundSource& waveform,
                                   LSoundPlayer* player, DRCCurve* curve)
    : KREffectDialog(play, waveform, player, kCompressorDialogTitle, true), panel(curve)
{
}

CompressorDialog::~CompressorDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void CompressorDialog::Destroy()
{
    KREffectDialog::Destroy();
    // Tested after the base teardown, which may already have destroyed the panel's window.
    if (panel.IsAlive())
        panel.DestroyWindow();
}

bool CompressorDialog::OnOK()
{
    // Without a view there is no row to read, and the stored one stays.
    if (panel.view)
        WriteSettingInt(kDRCSettingsSection, "Preset",
                        LPullDownList::GetSelectedIndex(panel.view.get(), kDRCPresetListId));
    return true;
}

void CompressorDialog::ShowHelp()
{
    OpenHelpTopic("compressor");
}

void CompressorDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    MakeStoredCompressorStream(out, input ? *input : LSoundSource());
}

void CompressorDialog::BuildControls()
{
    panel.AttachToParent(this);
    panel.Create();
    panel.isOpen = true;
    panel.UpdateControls();
    // Registers only once, even if the controls are built again.
    if (!FindWindowEventHandler(this))
        RegisterWindowEventHandler(this, this);
}

void CompressorDialog::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    if (id == kDRCSettingsChangedMessage) {
        // ValuesChanged waits until the dialog exists.
        ValuesChanged();
        return;
    }
    if (id == int32_t(kPreviewPlayPositionMessage))
        KREffectDialog::OnMessage(id, p1, p2);
}

void CompressorDialog::LayoutControls()
{
    const double C = charWidthPixels, L = charHeightPixels;
    const int side = RoundAddHalfTruncate(1.25 * C), top = RoundAddHalfTruncate(0.94 * L);
    int w = 0, h = 0;
    GetSize(&w, &h);
    LGUILayoutTable* table = rootTable.AddMarginTable(side, top, side, top);
    table->BeginRow();
    // A width of 600 with 7-pixel characters leaves 600 - 2 * 9 = 582; the lower bound of 1 keeps
    // a narrow dialog from giving a negative width.
    table->AddCell(
        new LGUILayoutWindowCell(&panel, std::max(1, w - 2 * side), RoundAddHalfTruncate(25 * L), 100, 0));
    table->EndRow();
}
