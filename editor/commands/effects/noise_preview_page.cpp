/*
 * Plays the processed stretch of the file as a preview and shows its level on a meter. The first
 * press of the button runs the removal and keeps the result in the wizard data; TogglePreview then
 * opens a source over the stretch and starts, stops or resumes it on the page's player. The player
 * reports back through OnPlayLevels and OnPlayStopped, where stopping_ tells a stop made by the
 * page from the end of the stretch.
 */
#include "editor/commands/effects/noise_preview_page.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/range_source.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/effects/noise_removal.h"
#include "toolkit/controls/button.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cstring>
#include <string>

// ButtonImage computes the stop picture as 694 + 2 * 1 = 696, so both constants must stay two
// apart as well as be listed.
static_assert(IsListedPicture(kNoisePreviewPlayImage) && IsListedPicture(kNoisePreviewStopImage),
              "a preview button picture is not in picture_table.inc");

NoiseRemovalPreviewPage::NoiseRemovalPreviewPage(KRNoiseRemovalWizardData* data) : data(data)
{
    player.listener = this;
}

NoiseRemovalPreviewPage::~NoiseRemovalPreviewPage()
{
    // Stays set, so a stop reported during destruction does not reach PlaybackFinished, which
    // would touch the meter and the controls.
    stopping_ = true;
    player.Stop();
}

void NoiseRemovalPreviewPage::Create()
{
    if (LCocoaButtonImpl* b = view ? dynamic_cast<LCocoaButtonImpl*>(LControl::Find(view.get(), kNoisePreviewButtonId))
                                   : nullptr)
        b->setImageWithResourceID(kNoisePreviewPlayImage);
    meter.Attach(this, kNoisePreviewControlId);
    meter.Reset();
    // One channel, silent (the byte 129) until the player reports.
    meter.levels.count = 1;
    meter.levels.levels[0] = LdB<signed char>(LdB<signed char>::kSilence);
    // Listeners added before Create are dropped here, so they have to register after it.
    listeners.clear();
    UpdateControls();
}

void NoiseRemovalPreviewPage::OnDestroy()
{
    StopPreview();
    LWizardPage::OnDestroy();
}

bool NoiseRemovalPreviewPage::OnOK()
{
    // Stopping comes first because it releases the source that reads the processed sound freed
    // below.
    StopPreview();
    if (data)
        data->previewResult.reset();
    return true;
}

bool NoiseRemovalPreviewPage::CanClose()
{
    StopPreview();
    if (data) {
        data->previewResult.reset();
        data->processedStart = data->processedEnd = 0;
    }
    listeners.clear();
    return true;
}

void NoiseRemovalPreviewPage::UpdateControls()
{
    if (!view)
        return;
    if (auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(view.get(), kNoisePreviewButtonId)))
        b->setImageWithResourceID(ButtonImage());
}

void NoiseRemovalPreviewPage::ShowHelp()
{
    OpenHelpTopic("noisereduction");
}

void NoiseRemovalPreviewPage::OnCommand(int command, int extraDetail)
{
    if (command != kNoisePreviewButtonId) {
        LWizardPage::OnCommand(command, extraDetail);
        return;
    }
    if (!data)
        return;
    if (!data->previewResult) {
        const std::string type = NoiseTypeName(data->noiseType);
        KRNoiseRemovalWizardData* d = data;
        const int status = RunFunctionWithProgress(
            this, view.get(), "Removing the noise",
            [d](LTaskContext* task) { return ProcessNoiseRemoval(task, d, true); }, kEffectFailed);
        if (status == kEffectCancelled)
            return;
        if (status != kEffectDone || !data->previewResult) {
            data->previewResult.reset(); // the next press tries again
            LMessageBox box(view.get(), kNoisePreviewFailedText, kNoisePreviewFailedTitle);
            box.style = 2;
            strcpy(box.button1, "OK");
            box.Show();
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "NWpr");
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason",
                               ("Prev(" + type + ")").c_str());
            return;
        }
        IncrementUsageCounter(("NWpr" + type).c_str());
        // With the old source gone, TogglePreview opens one over the new result instead of
        // resuming.
        source.Release(); // a new processed sound
        finished = false;
        resumeAt = 0;
    }
    TogglePreview();
}

bool NoiseRemovalPreviewPage::PlayFrom(LSoundTime frame)
{
    source->Seek(frame);
    return player.Play(source, LSoundPlayer::kPlayNow);
}

void NoiseRemovalPreviewPage::TogglePreview()
{
    if (!data || !data->previewResult)
        return;
    playing = !playing;
    if (!playing) {
        // The position is read before the player stops and held within the source, so the next
        // press can seek to it.
        resumeAt = player.output.position.load();
        if (!source.IsEmpty())
            resumeAt = std::min(resumeAt, source->GetLength());
        finished = false;
        // Without the flag, a stop reported during Stop would run PlaybackFinished, which sets
        // resumeAt to 0 and loses the place.
        stopping_ = true;
        player.Stop();
        stopping_ = false;
        Announce(false);
        UpdateControls();
        return;
    }
    bool started;
    if (!source.IsEmpty()) {
        // The same processed stretch: on from where it stopped, or over again.
        started = PlayFrom(finished ? 0 : resumeAt);
    } else {
        const LCutListAudio& processed = *data->previewResult;
        const LSoundTime length = processed.GetLength();
        // The stretch is held within the processed sound, and an end not after the start means up
        // to the end of the sound: with length 100, start 20 and end 0 the source covers 80 frames
        // from 20.
        const LSoundTime from = std::clamp<LSoundTime>(data->processedStart, 0, length);
        LSoundTime to = data->processedEnd > from ? std::min(data->processedEnd, length) : length;
        LSoundSource whole;
        CreateCutListSource(whole, processed);
        CreateRangeSource(source, whole, from, to - from);
        started = !source.IsEmpty() && PlayFrom(0);
    }
    finished = false;
    if (!started) {
        // The flag was switched before the start was tried, so a failed start takes it back and
        // the button shows play again.
        playing = false;
    } else if (!startAnnounced) {
        startAnnounced = true;
        Announce(true);
    }
    UpdateControls();
}

void NoiseRemovalPreviewPage::StopPreview()
{
    if (playing) {
        playing = false;
        Announce(false);
    }
    stopping_ = true;
    player.Stop();
    stopping_ = false;
    // Unlike a stop by the button, this drops the source, so the next preview begins at the start
    // of the stretch.
    source.Release();
    finished = false;
    resumeAt = 0;
    meter.Reset();
    UpdateControls();
}

void NoiseRemovalPreviewPage::SetMeterLevels(const LPlayerLevels* levels)
{
    if (!levels)
        return;
    meter.levels = *levels;
    if (meter.view)
        meter.Redraw();
}

void NoiseRemovalPreviewPage::PlaybackFinished()
{
    meter.Reset();
    playing = false;
    finished = true;
    resumeAt = 0;
    UpdateControls();
}

void NoiseRemovalPreviewPage::OnPlayStopped(int64_t)
{
    if (!stopping_)
        PlaybackFinished();
}

void NoiseRemovalPreviewPage::OnPlayLevels(const LPlayerLevels* levels, int64_t)
{
    SetMeterLevels(levels);
}

void NoiseRemovalPreviewPage::Announce(bool started)
{
    // The loop runs over a copy, so a listener may change the list from its callback; one removed
    // during the round is still called.
    for (NoisePreviewListener* l : std::vector<NoisePreviewListener*>(listeners))
        if (l) {
            if (started)
                l->OnPreviewStarted();
            else
                l->OnPreviewStopped();
        }
}
