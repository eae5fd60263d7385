/*
 * Keeps a mastered copy of the sound in step with the chosen style and intensity, remaking it only
 * on demand. Changing a control just records the new settings and stops playback. Play, reload and
 * OK go through EnsureProcessed, which compares the settings with lastProcessed and, if they
 * differ, masters a fresh copy of the unprocessed sound. The preview plays that copy rather than
 * its input, so the copy must be current before a preview starts.
 */
#include "effects/framework/dialogs/one_click_master_dialog.h"

#include "audio/storage/cache_streams.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "effects/processors/one_click_master.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>

namespace {

// The row in this list is the style number that is stored and handed to the processing, so the
// order must not change.
const char* const kStyles[] = {"Music", "Voice", "Podcast"};

} // namespace

OneClickMasterSettings ReadOneClickMasterSettings()
{
    OneClickMasterSettings s;
    // Clamping comes before the cast: a stored -1 cast first would become 4294967295 and end up at
    // the top of the range instead of at 0.
    s.style = uint32_t(std::clamp(ReadSettingInt("OneClickMaster", "Style", 0), 0, 2));
    s.intensity = uint32_t(std::clamp(ReadSettingInt("OneClickMaster", "Intensity", 50), 0, 100));
    return s;
}

void WriteOneClickMasterSettings(const OneClickMasterSettings& settings)
{
    WriteSettingInt("OneClickMaster", "Style", int32_t(settings.style));
    WriteSettingInt("OneClickMaster", "Intensity", int32_t(settings.intensity));
}

uint32_t RunOneClickMasterWithProgress(platform::View* ownerView, const OneClickMasterSettings& settings,
                                       LCutListAudio* sound)
{
    OneClickMasterRequest request;
    request.sound = sound;
    request.style = settings.style;
    request.strength = settings.intensity;
    // The lambda holds request by reference, so the work must be over before this function returns
    // its status.
    return uint32_t(RunFunctionWithProgress(
        ownerView ? GetBoundWindow(ownerView) : nullptr, ownerView, kOneClickMasterTitle,
        [&request](LTaskContext* task) { return int(OneClickMaster(task, request)); }, 2));
}

// lastProcessed starts as the caller's settings because processed was already made with them. OK
// without a change therefore runs nothing.
OneClickMasterDialog::OneClickMasterDialog(const LSoundSource& play, const LSoundSource& waveform,
                                           LSoundPlayer* player, platform::View* ownerView,
                                           const LCutListAudio* unprocessed, OneClickMasterSettings* settings,
                                           LCutListAudio* processed)
    : KREffectDialog(play, waveform, player, kOneClickMasterTitle, true), ownerView(ownerView),
      unprocessed(unprocessed), settings(settings), lastProcessed(settings ? *settings : OneClickMasterSettings{}),
      processed(processed)
{
}

OneClickMasterDialog::~OneClickMasterDialog()
{
    // Closed here while intensityWindow still exists; members are gone by the time the base
    // destructor runs.
    if (IsAlive())
        DestroyWindow();
}

void OneClickMasterDialog::Destroy()
{
    if (intensityWindow.IsAlive())
        intensityWindow.DestroyWindow();
    KREffectDialog::Destroy();
}

void OneClickMasterDialog::ShowHelp()
{
    OpenHelpTopic("oneclickmaster");
}

// Brings *processed up to date and reports whether it is. After a failed or cancelled run
// lastProcessed keeps its old value, so going from 50 to 70 % without success leaves the 50 %
// copy: 70 is tried again next time, and moving back to 50 needs no run.
bool OneClickMasterDialog::EnsureProcessed()
{
    if (!settings || !unprocessed || !processed)
        return false;
    if (*settings == lastProcessed)
        return true;
    // The preview stream is built over *processed, so the worker and playback stop before that
    // copy is replaced.
    StopWorker();
    if (player && player->IsPlaying())
        StartPreview(); // stops it
    // Work starts from the unprocessed sound each time, so styles do not pile up, and in a local
    // copy, so *processed changes only on success.
    LCutListAudio work = *unprocessed;
    // The owner's window shows the progress; the dialog is out of the way.
    LWindow::Show(this, false);
    const uint32_t status = RunOneClickMasterWithProgress(ownerView, *settings, &work);
    LWindow::Show(this, true);
    if (status == 0) {
        *processed = work;
        lastProcessed = *settings;
        return true;
    }
    // A cancelled run closes the dialog as cancelled; a failed one keeps it
    // and the copy made before.
    if (status == 1)
        PostCommand(kCmdCancel, this);
    return false;
}

bool OneClickMasterDialog::OnOK()
{
    if (!EnsureProcessed())
        return false;
    // EnsureProcessed returns early when nothing changed and then leaves the worker running, so it
    // is stopped here as well.
    StopWorker();
    return true;
}

void OneClickMasterDialog::OnCommand(int command, int extra)
{
    switch (command) {
    case kEffectPlayButtonId: {
        // Comparing lastProcessed before and after shows whether a new copy was made; only then
        // does the waveform need loading again.
        const OneClickMasterSettings before = lastProcessed;
        if (!EnsureProcessed())
            return;
        if (!(before == lastProcessed))
            ReloadPreviewWaveform();
        // Acts as a toggle: with unchanged settings, a second press while playing stops the sound.
        StartPreview();
        return;
    }
    case kEffectReloadButtonId: {
        const OneClickMasterSettings before = lastProcessed;
        if (EnsureProcessed() && !(before == lastProcessed))
            ReloadPreviewWaveform();
        return;
    }
    case kOneClickIntensityId:
    case kOneClickStyleChangedCommand:
        if (player && player->IsPlaying())
            StartPreview(); // stops it
        // The caller's settings change at once, but no mastering runs here, so dragging the
        // intensity stays cheap. A list index below 0 is recorded as style 0.
        if (settings) {
            const int style = LPullDownList::GetSelectedIndex(view.get(), kOneClickStyleListId);
            settings->style = uint32_t(std::clamp(style, 0, 2));
            settings->intensity = uint32_t(std::clamp(intensityWindow.GetValue(), 0, 100));
        }
        ValuesChanged();
        return;
    default:
        KREffectDialog::OnCommand(command, extra);
        return;
    }
}

// The input is used only while there is no processed sound, and without an input either the result
// is an empty source.
void OneClickMasterDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    if (processed && processed->GetLength() > 0)
        CreateCutListSource(out, *processed);
    else
        out = input ? *input : LSoundSource();
}

void OneClickMasterDialog::BuildControls()
{
    platform::View* v = view.get();
    const LTextStaticStyle plain{};
    LTextStatic::CreateStyled(this, kOneClickStyleLabelId, "Style:", plain);
    LPullDownList::Create(this, kOneClickStyleListId);
    for (const char* style : kStyles)
        LPullDownList::AddItem(v, kOneClickStyleListId, style);
    // The limit is applied while the value is still unsigned, so a huge number becomes 2 rather
    // than a negative row. Without settings the dialog shows style 0 and 50 %.
    LPullDownList::SetSelectedIndex(v, kOneClickStyleListId, settings ? int(std::min<uint32_t>(settings->style, 2)) : 0);
    LPullDownList::SetSelectionChangeCommand(v, kOneClickStyleListId, kOneClickStyleChangedCommand);
    LTextStatic::CreateStyled(this, kOneClickIntensityLabelId, "Intensity (%):", plain);
    intensityWindow.CreateAtPlaceholder(this, kOneClickIntensityId);
    intensityWindow.SetValue(settings ? int32_t(std::min<uint32_t>(settings->intensity, 100)) : 50);
    LTextStatic::CreateStyled(this, kOneClickHintId, kOneClickMasterHint, plain);
}

void OneClickMasterDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    // Sizes follow the font: a 7 pixel character gives a label column of 119, and a 16 pixel line
    // gives gaps of 9 (9.44).
    const int32_t label = RoundAddHalfTruncate(17 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
        table->EndRow();
    };
    AddLabelLineControlRowWeighted(table, this, kOneClickStyleLabelId, label, kOneClickStyleListId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    gap();
    AddLabelWindowRowWeighted(table, this, kOneClickIntensityLabelId, label, &intensityWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    table->BeginRow();
    auto* hint = new LGUILayoutControlCell(kOneClickHintId, 0, RoundAddHalfTruncate(3 * line), 100, 0);
    // The hint has no label, so it spans the label and control columns, with room for three lines
    // of text.
    hint->columnSpan = 2;
    table->AddCell(hint);
    table->EndRow();
}
