/*
 * Runs the common frame of an effect dialog: its standard buttons, layout, preview playback and
 * waveform strip. Two paths start from separate inputs and both pass through MakePreviewStream:
 * playInput becomes playProcessed, which is looped into the player, and waveformInput becomes
 * waveformProcessed, which a worker thread draws into the strip. Value changes mark the waveform
 * stale and may swap the playing stream at once. Create hooks the dialog into the player and
 * Destroy undoes that, so the player must outlive the hook. The worker has to be stopped before
 * the waveform streams are replaced.
 */
#include "effects/framework/base/effect_dialog.h"

#include "audio/storage/range_source.h"
#include "audio/stream/loop_source.h"
#include "core/formats/rounding.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>

namespace {

// Evaluated at compile time by the assertion below, so an unlisted picture stops the build rather
// than leaving a button blank.
constexpr bool Listed(const KREffectButtonImages& images)
{
    return IsListedPicture(images.normal) && IsListedPicture(images.dark);
}
static_assert(Listed(kEffectPlayImage) && Listed(kEffectStopImage) && Listed(kEffectBypassImage) &&
                  Listed(kEffectReloadImage) && Listed(kEffectReloadDisabledImage),
              "a preview strip picture is not in picture_table.inc");

// Status of a stream whose result would pass the longest sound.
constexpr uint8_t kStatusTooLong = 8;

LCocoaButtonImpl* ButtonOf(LWindow* w, int32_t id)
{
    // Gives null for a missing window, a missing view or a control of another class, so callers
    // test just the result.
    return w && w->view ? dynamic_cast<LCocoaButtonImpl*>(LControl::Find(w->view.get(), id)) : nullptr;
}

} // namespace

KREffectDialog::KREffectDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                               const char* title, bool regenerate)
    : playInput(play), waveformProcessed(waveform), waveformInput(waveform), player(player),
      regenerateWaveform(regenerate), title(title)
{
    notifier_.Create();
}

KREffectDialog::~KREffectDialog()
{
    // A dialog never shown or not destroyed through its window still lets go.
    StopWorker();
    // Destroy clears hooked_, so a dialog already closed through its window is not taken down
    // twice.
    if (hooked_)
        Destroy();
    notifier_.Destroy();
    if (previewCreated_)
        preview_.Detach();
}

// ---- creation ----

void KREffectDialog::Create()
{
    // 1.
    playPosition = 0;
    // Zero means not yet measured; the worker fills in the length on its first run.
    previewLength = 0;
    if (offersPresets)
        offersPresets = GetPresetComboId() != 0;
    // 2.
    if (player && !hooked_) {
        // The hooked_ test keeps a second Create from saving this dialog as its own previous
        // listener.
        previousListener = player->listener;
        previousListenerContext = player->listenerContext;
        player->listener = this;
        player->listenerContext = 0;
        hooked_ = true;
    }
    // 3.
    AttachPresetOwner(this, GetPresetName(), promptHelpTopicForPresets);
    // 4.
    SetTitle(title ? title : "");
    // 5.
    if (!FindWindowEventHandler(this))
        RegisterWindowEventHandler(this, this);
    // 6.
    LButton::CreateCoolImageButton(this, kEffectPlayButtonId);
    LButton::CreateCoolImageButton(this, kEffectBypassButtonId);
    // Pressing and releasing send different commands, which makes the bypass last as long as the
    // button is held.
    LButton::SetCommandDown(this, kEffectBypassButtonId, kEffectBypassOnCommand);
    LButton::SetCommandUp(this, kEffectBypassButtonId, kEffectBypassOffCommand);
    LButton::CreateCoolImageButton(this, kEffectReloadButtonId);
    SetButtonImage(kEffectPlayButtonId, kEffectPlayImage);
    SetButtonImage(kEffectBypassButtonId, kEffectBypassImage);
    SetButtonImage(kEffectReloadButtonId, kEffectReloadDisabledImage);
    // 7.
    AddPaintControlHost(this, kEffectPreviewViewId);
    preview_.Create(this, kEffectPreviewViewId);
    // Remembered because the strip may have no view; the code that draws or moves the cursor tests
    // this flag first.
    previewCreated_ = preview_.view != nullptr;
    LSeparator::Create(this, kEffectTopSeparatorId);
    LSeparator::Create(this, kEffectBottomSeparatorId);
    // 8.
    if (!previewShown)
        for (int32_t id : {kEffectPlayButtonId, kEffectPreviewViewId, kEffectBypassButtonId,
                           kEffectReloadButtonId, kEffectBottomSeparatorId})
            if (platform::View* v = LControl::Find(view.get(), id))
                LControl::ShowView(v, false);
    // 9.
    LControl::SetToolTip(this, kEffectPlayButtonId, "Play/Stop preview", nullptr, 0);
    LControl::SetToolTip(this, kEffectBypassButtonId, "Bypass (Hold down to bypass the effect)", nullptr, 0);
    LControl::SetToolTip(this, kEffectReloadButtonId, "Reload the preview waveform", nullptr, 0);
    // 10.
    if (!noStandardFrame) {
        LButton::CreatePushButton(this, kCmdOK, "Apply");
        LButton::SetDefaultKey(view.get(), kCmdOK);
        LButton::CreatePushButton(this, kCmdCancel, "Cancel");
        LButton::SetCancelKey(view.get());
        LButton::Create(this, kCmdHelp, "", LButtonStyle{});
        if (LCocoaButtonImpl* help = ButtonOf(this, kCmdHelp))
            help->setTypeHelpButton();
    }
    // 11.
    BuildControls();
    // 12.
    int32_t combo = GetPresetComboId();
    // The save and delete entries go in after BuildControls, which gives the dialog its chance to
    // make the combo. A selection below the factory count leaves selectedPreset as it was.
    if (combo > 0) {
        LPullDownList::AddItem(view.get(), combo, kPresetSaveEntry);
        LPullDownList::AddItem(view.get(), combo, kPresetDeleteEntry);
        UpdateSeparators();
        int selected = LPullDownList::GetSelectedIndex(view.get(), combo);
        if (selected >= GetFactoryPresetCount())
            selectedPreset = selected;
    }
    // 13.
    if (!noStandardFrame)
        BuildLayout();
    // 14.
    CenterOnOwner();
    // Set only now, so that ValuesChanged calls made while the controls are being filled do
    // nothing. The first waveform is then built from the finished values.
    created = true;
    ReloadPreviewWaveform();
}

void KREffectDialog::SetButtonImage(int32_t id, const KREffectButtonImages& images)
{
    if (LCocoaButtonImpl* b = ButtonOf(this, id))
        b->setImageWithResourceID(IsDarkThemeEnabled(view.get()) ? images.dark : images.normal);
}

int KREffectDialog::ButtonImage(LWindow* window, int32_t id)
{
    LCocoaButtonImpl* b = ButtonOf(window, id);
    return b ? b->imageId : 0;
}

void KREffectDialog::BuildLayout()
{
    // Rows stack in the order they are added: the dialog's own controls, what belongs below them,
    // the preview strip, then the buttons.
    LayoutControls();
    LGUILayoutTable* table = &rootTable;
    double line = charHeightPixels;
    if (topSpacing) {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
        table->EndRow();
    }
    LayoutBelowControls(table, 0);
    LayoutPreviewRow(table);
    // The extra button is as wide as its text needs, at least as the others.
    int32_t extraWidth = -1;
    // Stays at -1 without an extra button. With a character width of 8 the minimum is 96 pixels,
    // and a longer caption widens it.
    if (extraButtonId > 0)
        extraWidth =
            std::max(RoundAddHalfTruncate(12 * charWidthPixels), LButton::GetIdealWidth(this, extraButtonId));
    table->AddDialogButtonRow(true, true, true, extraButtonId, -1, -1, extraWidth);
    rootTable.CloseRow();

    int w = 0, h = 0;
    GetSize(&w, &h);
    rootTable.Measure(rootTable.GetStartThreshold(this, w));
    // As wide as the window was made, as high as the rows need.
    int wantW = std::max(w, rootTable.minWidth), wantH = rootTable.minHeight > 0 ? rootTable.minHeight : h;
    // Resized only on a difference; the size is then read again, so the layout uses what the
    // window really got.
    if (wantW != w || wantH != h)
        SetClientSize(this, wantW, wantH, false);
    GetSize(&w, &h);
    OnLayout(0, 0, w, h);
}

void KREffectDialog::LayoutPreviewRow(LGUILayoutTable* table)
{
    if (!previewShown)
        return;
    // Depends on the rows added so far, so the dialog's controls must be laid out first. The floor
    // of 1 covers a table without cells.
    int32_t span = std::max(1, table->GetMaxCellsPerRow());
    double a = charWidthPixels, line = charHeightPixels;
    bool metrics = a > 0 && line > 0;
    auto separator = [&](int32_t id) {
        table->BeginRow();
        auto* cell = new LGUILayoutControlCell(id, 0, 1, 100, 0);
        cell->columnSpan = span;
        table->AddCell(cell);
        table->EndRow();
    };
    auto spacing = [&] {
        table->BeginRow();
        auto* cell = metrics ? new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0)
                             : new LGUILayoutCell(0, 0, 100, 100);
        cell->columnSpan = span;
        table->AddCell(cell);
        table->EndRow();
    };
    separator(kEffectTopSeparatorId);
    spacing();

    table->BeginRow();
    auto* row = new LGUILayoutNestedTable(this);
    row->horizontalWeight = row->verticalWeight = 100;
    row->columnSpan = span;
    table->AddCell(row);
    table->EndRow();
    // For a character width of 8 this gives a side margin of 16, a gap of 10 and buttons of 54
    // pixels.
    int32_t side = RoundAddHalfTruncate(2 * a), gap = RoundAddHalfTruncate(1.25 * a),
            button = RoundAddHalfTruncate(6.75 * a);
    auto space = [&](int32_t w) { row->AddCell(new LGUILayoutCell(w, 0, 0, 0)); };
    row->BeginRow();
    space(side);
    row->AddCell(new LGUILayoutControlCell(kEffectPlayButtonId, button, button, 0, 0));
    // The gap is added together with its button, so a dialog without one leaves no hole in the
    // row.
    if (LControl::Find(view.get(), kEffectBypassButtonId)) {
        space(gap);
        row->AddCell(new LGUILayoutControlCell(kEffectBypassButtonId, button, button, 0, 0));
    }
    space(gap);
    // The one cell in this row with a horizontal weight, so the strip takes the width the buttons
    // leave.
    row->AddCell(new LGUILayoutControlCell(kEffectPreviewViewId, 0, button, 100, 0));
    if (LControl::Find(view.get(), kEffectReloadButtonId)) {
        space(gap);
        row->AddCell(new LGUILayoutControlCell(kEffectReloadButtonId, button, button, 0, 0));
    }
    space(side);

    spacing();
    separator(kEffectBottomSeparatorId);
}

// ---- commands ----

void KREffectDialog::UpdateControls()
{
    if (!previewShown || !LControl::Find(view.get(), kEffectReloadButtonId))
        return;
    // The button's state and picture both follow waveformStale, so call this after changing that
    // flag.
    LControl::Enable(this, kEffectReloadButtonId, waveformStale);
    SetButtonImage(kEffectReloadButtonId, waveformStale ? kEffectReloadImage : kEffectReloadDisabledImage);
}

void KREffectDialog::OnCommand(int command, int extra)
{
    switch (command) {
    case kEffectPlayButtonId:
        StartPreview();
        return;
    case kEffectSavePresetCommand:
        SavePreset();
        return;
    case kEffectDeletePresetCommand:
        DeletePreset();
        return;
    case kEffectReloadButtonId:
        if (waveformStale)
            ReloadPreviewWaveform();
        return;
    case kEffectBypassOnCommand:
        SetBypass(true);
        return;
    case kEffectBypassOffCommand:
        SetBypass(false);
        return;
    case kEffectPresetChangedCommand:
        OnComboChanged();
        ShowFlatEntry();
        return;
    default:
        LWindow::OnCommand(command, extra);
    }
}

void KREffectDialog::ShowHelp()
{
    OpenHelpTopic("effects");
}

void KREffectDialog::OnTimer(uint32_t id)
{
    if (id == kEffectReloadTimer)
        ReloadPreviewWaveform();
    else if (id == kEffectRestartTimer)
        RestartPreview();
}

void KREffectDialog::OnMessage(int32_t id, int64_t, int64_t value)
{
    if (id == int32_t(kPreviewPlayPositionMessage))
        SetPlayPosition(value);
}

void KREffectDialog::InvalidatePreviewView()
{
    if (previewCreated_)
        preview_.ClearCaption();
}

// ---- preview playback ----

const LSoundSource* KREffectDialog::GetPreviewSource(bool rebuild)
{
    // The processed stream is left untouched here, so ending the bypass can reuse it without a
    // rebuild.
    if (bypass)
        return &playInput;
    // A stream that failed earlier is never reused; it is built again even when rebuild is false.
    if (!rebuild && !playProcessed.IsEmpty() && playProcessed->GetStatus() == kStreamOk)
        return &playProcessed;
    MakePreviewStream(playProcessed, &playInput);
    return &playProcessed;
}

void KREffectDialog::ReportStreamStatus(int32_t status)
{
    // Other status values show no message.
    if (status == kStatusTooLong) {
        LMessageBox box(
            view.get(),
            "The chosen settings cannot be used as they cause the audio to exceed the maximum length.",
            "Maximum File Length Exceeded");
        box.style = 2;
        box.Show();
    } else if (status == kStreamOutOfMemory) {
        LMessageBox box(
            view.get(),
            "Sorry, we don't have enough memory available to apply this effect to such a long length "
            "of audio. To use the effect, try working with a shorter length of audio or closing other "
            "programs which use a lot of memory.",
            "Not Enough Memory");
        box.style = 0;
        box.Show();
    }
}

void KREffectDialog::PreparePlayStream(LSoundSource& out, const LSoundSource* source)
{
    out = source ? *source : LSoundSource();
    if (out.IsEmpty())
        return;
    int32_t status = out->GetStatus();
    if (status == kStreamOk) {
        LSoundTime length = out->GetLength();
        // Shorter streams are passed on unwrapped. A failed stream also stays in out after its
        // message, so callers must check the status as well as emptiness.
        if (length >= kEffectExcerptMinimum) {
            LSoundSource excerpt;
            CreateRangeSource(excerpt, out, 0, length);
            out = excerpt;
        }
        return;
    }
    ReportStreamStatus(status);
}

void KREffectDialog::StartPreview()
{
    if (!previewPlayable || !player)
        return;
    // The same button starts and stops. Stopping saves the position first, so the next start
    // resumes there.
    if (player->IsPlaying()) {
        playPosition = player->output.position.load();
        player->Stop();
        SetButtonImage(kEffectPlayButtonId, kEffectPlayImage);
        return;
    }
    LSoundSource s;
    // Always rebuilds, so playback begins with the current settings, and previewStale can be
    // cleared.
    PreparePlayStream(s, GetPreviewSource(true));
    previewStale = false;
    if (s.IsEmpty() || s->GetStatus() != kStreamOk)
        return;
    // The preview plays the processed selection over and over until Stop.
    if (s->GetLength() > 0)
        CreateLoopSource(s, s, 0, s->GetLength());
    if (s->GetStatus() != kStreamOk)
        return;
    int64_t length = playProcessed.IsEmpty() ? 0 : playProcessed->GetLength();
    int64_t measured = previewLength.load();
    if (length != measured && measured != 0) {
        // An effect can change the length, so the position is scaled to keep its relative place:
        // frame 44100 of 88200 becomes frame 88200 of 176400. The wide type keeps the product from
        // overflowing, and this must precede the Seek below.
        playPosition = int64_t(__int128(playPosition) * length / measured);
        previewLength = length;
    }
    s->Seek(playPosition);
    player->Play(s, LSoundPlayer::kPlayNow);
    SetButtonImage(kEffectPlayButtonId, kEffectStopImage);
    int32_t error = player->output.error.load();
    // Clears the error only if it is still the one just read; a newer one set by another thread
    // survives.
    if (error != 0)
        player->output.error.compare_exchange_strong(error, 0);
}

void KREffectDialog::RestartPreview()
{
    if (!player || !player->IsPlaying())
        return;
    playPosition = player->output.position.load();
    // Needed before StartPreview, which would otherwise take a playing preview as a request to
    // stop.
    player->Stop();
    StartPreview();
}

void KREffectDialog::SetBypass(bool on)
{
    bypass = on;
    // With the player idle only the flag changes, and the next start picks it up in
    // GetPreviewSource.
    if (player && player->output.state.load() != 0) {
        LButton::SetToggled(this, kEffectBypassButtonId, on);
        ReplacePreviewSource(false);
    }
}

void KREffectDialog::ValuesChanged()
{
    if (!created)
        return;
    // The strip is only marked here, not redrawn, since that costs a full pass over the sound; the
    // reload command or timer does it later.
    waveformStale = true;
    if (player && player->output.state.load() != 0) {
        if (changesReplacePlayingPreview)
            ReplacePreviewSource(true);
        else
            previewStale = true;
    }
    UpdateControls();
}

void KREffectDialog::ReplacePreviewSource(bool rebuild)
{
    if (!player)
        return;
    // Held first: the new stream shares the input with the playing one, and
    // building it moves that input.
    player->HoldFeeder();
    LSoundSource s;
    PreparePlayStream(s, GetPreviewSource(rebuild));
    // The hold is released here only when the player refuses the new source.
    if (!player->ReplaceSource(s))
        player->ReleaseFeeder();
}

void KREffectDialog::SetPlayPosition(int64_t frames)
{
    playPosition = frames;
    if (player)
        player->SetPosition(frames);
    // The strip is moved directly only while nothing plays; during playback OnPlayerPosition moves
    // it.
    if ((!player || !player->IsPlaying()) && previewCreated_)
        preview_.SetPlayPosition(frames);
}

void KREffectDialog::OnPlayerPosition(const int64_t* milliseconds)
{
    // Skipped while the worker runs, because it may be using waveformProcessed, whose rate is read
    // below.
    if (worker_.IsRunning() || !previewCreated_)
        return;
    int64_t rate = waveformProcessed.IsEmpty() ? 44100 : waveformProcessed->GetRate();
    int64_t ms = milliseconds ? *milliseconds : 0;
    // At 44100 frames a second, 1500 ms becomes frame 66150.
    int64_t frames = MillisecondsToFrames(ms, int32_t(rate));
    preview_.SetPlayPosition(frames);
}

void KREffectDialog::OnPlayerStopped()
{
    SetButtonImage(kEffectPlayButtonId, kEffectPlayImage);
}

void KREffectDialog::OnPlayStopped(int64_t)
{
    OnPlayerStopped();
}

void KREffectDialog::OnPlayTime(const int64_t* milliseconds, int64_t)
{
    OnPlayerPosition(milliseconds);
}

// ---- waveform worker ----

void KREffectDialog::StopWorker()
{
    if (previewCreated_)
        preview_.ForgetTaskContext();
    // Waits for the thread to end; after this the caller may replace or seek the waveform streams.
    worker_.StopAndWait();
}

void KREffectDialog::ReloadPreviewWaveform()
{
    if (!previewShown)
        return;
    // Comes before anything else touches the streams, since the worker reads them without a lock.
    StopWorker();
    if (!previewCreated_) {
        // The stop above may have cut short a preview sound, so the worker is started again to
        // finish it even without a strip.
        if (previewSoundPending_.load())
            worker_.Start(kThreadPriorityLow);
        return;
    }
    previewRunFailed = false;
    MakePreviewStream(waveformProcessed, &waveformInput);
    // The strip needs a valid processed stream, but a pending preview sound reads only the input,
    // so it still gets a run when processing failed.
    if (!waveformProcessed.IsEmpty() && waveformProcessed->GetStatus() == kStreamOk) {
        worker_.Start(kThreadPriorityLow);
        // Only a run that succeeded brings the waveform up to date.
        if (!previewRunFailed)
            waveformStale = false;
    } else if (previewSoundPending_.load()) {
        worker_.Start(kThreadPriorityLow);
    }
    UpdateControls();
}

void KREffectDialog::BuildPreviewSound()
{
    if (waveformInput.IsEmpty() || waveformInput->GetStatus() != kStreamOk)
        return;
    // The worker reads the waveform input: stopped first, as for a reload.
    StopWorker();
    // Set before the thread starts so the worker sees it. The flag stays set until a run
    // completes, which lets a cancelled build be taken up by the next reload.
    previewSoundPending_.store(true);
    worker_.Start(previewSoundPriority);
}

void KREffectDialog::RunWorkerBody()
{
    if (previewSoundPending_.load()) {
        waveformInput->Seek(0);
        SetPreviewSound(waveformInput, &worker_);
        // Rewound again because the effect's stream may share this input and expects it at the
        // start.
        waveformInput->Seek(0);
        if (worker_.IsCancelled())
            return;
        previewSoundPending_.store(false);
    }
    if (!previewShown || !previewPlayable || waveformProcessed.IsEmpty())
        return;
    int64_t unmeasured = 0;
    // Stores the length only while it is still 0, so a length set earlier, to which playPosition
    // refers, is kept.
    previewLength.compare_exchange_strong(unmeasured, waveformProcessed->GetLength());
    // When columns are already drawn and regeneration is off, the strip is kept and only the extra
    // preview is brought up to date.
    if (!regenerateWaveform && !preview_.IsGenerating() && preview_.ColumnsDone() >= 1) {
        BuildExtraPreview(waveformProcessed, &worker_);
        return;
    }
    if (worker_.IsCancelled())
        return;
    waveformProcessed->Seek(0);
    preview_.GeneratePreview(waveformProcessed, &worker_);
    if (worker_.IsCancelled())
        return;
    // Drawing has moved the stream, so the extra preview needs it back at the start.
    waveformProcessed->Seek(0);
    BuildExtraPreview(waveformProcessed, &worker_);
}

void KREffectDialog::RunPreviewWorker()
{
    RunWorkerBody();
    // Posted even after a cancelled run. It goes through the window's messages because this code
    // runs on the worker thread.
    if (view)
        PostCommandToViewWindow(view.get(), kEffectPreviewDoneMessage, 0, 0);
}

void KREffectDialog::Destroy()
{
    // The worker and timers end first, so neither can draw or restart playback during the
    // teardown.
    StopWorker();
    KillAllTimers();
    if (player) {
        // Stopped while this dialog is still the listener; the previous one is put back
        // afterwards.
        player->Stop();
        if (hooked_) {
            player->listener = previousListener;
            player->listenerContext = 0;
        }
    }
    // Tells the destructor that the teardown is done, and lets a later Create hook the player
    // again.
    hooked_ = false;
    UnregisterWindowEventHandler(this);
}
