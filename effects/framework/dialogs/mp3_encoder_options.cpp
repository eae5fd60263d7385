/*
 * Runs the MP3 encoder options: a page of bitrate, quality and channel controls with a preview
 * strip, set inside a dialog frame. The controls become settings in the page's OnOK, which the
 * frame's OK and the preview both call, so a refused bitrate range stops either one. For a preview
 * a worker thread encodes the source to a temporary file, opens it, draws its waveform and posts a
 * play command back to the page. The stream and file name are shared between the threads under
 * previewLock_, and the thread must have stopped before the stream, the folder or the page goes.
 * While the preview controls are up the page is the player's listener, and it hands the player
 * back on teardown. A second kind of frame adds a choice between re-encoding and lossless editing,
 * and dims the page while lossless is chosen.
 */
#include "effects/framework/dialogs/mp3_encoder_options.h"

#include "core/formats/rounding.h"

#include "audio/stream/sound_source.h"
#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/save/mp3_file_sink.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_column_table.h"
#include "toolkit/window/paint/picture_ids.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Used for the CBR rate and both VBR limits. The text is what counts: SelectRate finds an entry by
// its printed number and SelectedKbps parses it back, so an entry must begin with its plain kbps
// value.
const char* const kBitRates[] = {"8",  "16",  "24",  "32",  "40",  "48",  "56",  "64", "80",
                                 "96", "112", "128", "160", "192", "224", "256", "320"};
// The list index is the stored vbrQuality, so the order here is part of the settings format.
const char* const kQualities[] = {"0 (Highest)", "1", "2", "3", "4", "5", "6", "7", "8", "9 (Lowest)"};
// The index is the stored channelMode. Index 3 (Mono) is relied on by UpdateControls and
// CreatePreviewFile, and index 4 (Auto) is the default, so entries can't be moved without changing
// those places.
const char* const kChannelModes[] = {"Stereo", "Joint", "Force", "Mono", "Auto"};

// Design units: MP3EncoderOptionsDialog::Create multiplies them by the backing scale before it
// sizes the page.
constexpr int kPageWidth = 560, kPageHeight = 550;

// Appends in table order, so a list index equals the table index. The count is passed by hand and
// must match the table.
void FillList(platform::View* v, int32_t id, const char* const* items, int count)
{
    for (int i = 0; i < count; ++i)
        LPullDownList::AddItem(v, id, items[i]);
}

// Matches by text and not by index, so a rate has to be one of kBitRates to be found: 224 becomes
// "224", while 100 has no entry.
void SelectRate(platform::View* v, int32_t id, unsigned kbps)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", kbps);
    LPullDownList::SelectItemWithText(v, id, text);
}

// Only state 1 counts as checked; other states read as off.
bool Checked(platform::View* v, int32_t id)
{
    return LButton::GetState(v, id) == 1;
}

void EnableIds(LWindow* w, std::initializer_list<int32_t> ids, bool on)
{
    for (int32_t id : ids)
        LControl::EnableView(LControl::Find(w->view.get(), id), on);
}

// Fails the build, not the running dialog, when a button picture used here is missing from the
// picture table.
static_assert(AreListedPictures({kMP3PlayImage, kMP3PlayDimmedImage, kMP3StopImage, kMP3ReloadImage,
                                 kMP3ReloadDimmedImage, kMP3RefreshPlayImage, kMP3RefreshPlayDimmedImage,
                                 kMP3RefreshStopImage, kMP3RefreshReloadChangedImage, kMP3RefreshReloadImage}),
              "an MP3 preview button picture is not in picture_table.inc");

// Gives null when there is no window or view, when the id isn't found, or when the control is
// another kind of view. SetButtonImage and ButtonImage both accept that null.
LCocoaButtonImpl* ButtonOf(const LWindow* w, int32_t id)
{
    return w && w->view ? dynamic_cast<LCocoaButtonImpl*>(LControl::Find(w->view.get(), id)) : nullptr;
}

} // namespace

// ---- the preview part ----

MP3PreviewPage::MP3PreviewPage(MP3OptionsContext* context)
{
    // The preview needs a wanted, readable source and a player. Create hides the preview group
    // when this is false, and the preview methods return early on it.
    previewAvailable = context && context->previewWanted && !context->previewSource.IsEmpty() &&
                       context->previewSource->GetStatus() == kStreamOk && context->player;
    if (context)
        player = context->player;
    opaque = true;
    // The folder is narrowed to its owner. If that fails it is removed and its name cleared, and
    // the empty name later makes CreatePreviewFile give up before it writes anything.
    tempFolder = MakePrivateCacheFolder("0");
    if (!tempFolder.empty() && chmod(tempFolder.c_str(), 0700) != 0) {
        rmdir(tempFolder.c_str());
        tempFolder.clear();
    }
    // Remembered so that ReleasePlayer can put it back; SetupPreviewControls reads it again just
    // before the page takes over.
    savedListener = player ? player->listener : nullptr;
}

// The thread is stopped first because it uses the stream, the folder and the message hand-off torn
// down below. The flags show what OnDestroy has already undone, so nothing is released twice.
MP3PreviewPage::~MP3PreviewPage()
{
    StopAndWait();
    ReleasePlayer();
    if (handoff_)
        LQueuedNotifyDataHandler::Destroy();
    if (registered_)
        UnregisterWindowEventHandler(this);
    // The stream reads from previewFile, so it is let go before the file is unlinked and the
    // folder deleted.
    previewStream = LSoundSource();
    if (!previewFile.empty())
        unlink(previewFile.c_str());
    if (!tempFolder.empty())
        DeleteDirectoryTree(tempFolder.c_str());
}

// Works once: released_ turns later calls into no-ops and also keeps SetupPreviewControls from
// taking the player again. Playback is stopped only if this page is the listener, so sound started
// by another listener goes on.
void MP3PreviewPage::ReleasePlayer()
{
    if (released_ || !player)
        return;
    released_ = true;
    // The stop comes before the listener is put back; in the other order the test for this page's
    // own playback would fail.
    if (player->IsPlaying() && player->listener == this)
        player->Stop();
    player->listener = savedListener;
}

// Does the window's share of the teardown while the object lives on. Clearing the flags keeps the
// destructor from repeating it.
void MP3PreviewPage::OnDestroy()
{
    StopAndWait();
    ReleasePlayer();
    if (handoff_) {
        LQueuedNotifyDataHandler::Destroy();
        handoff_ = false;
    }
    if (registered_) {
        UnregisterWindowEventHandler(this);
        registered_ = false;
    }
}

void MP3PreviewPage::SetupPreviewControls()
{
    if (!view || !player)
        return;
    // Skipped when the page is already the listener; otherwise a second call would save the page
    // itself as the listener to restore.
    if (!released_ && player->listener != this) {
        savedListener = player->listener;
        player->listener = this;
    }
    // Needed before the worker can post its finished message. handoff_ pairs this Create with
    // exactly one Destroy.
    if (!handoff_) {
        LQueuedNotifyDataHandler::Create();
        handoff_ = true;
    }
    // The strip reports clicks through the page's message handler.
    if (!registered_ && !FindWindowEventHandler(this)) {
        RegisterWindowEventHandler(this, this);
        registered_ = true;
    }
    // The strip is placed from the group box's real rectangle and the character size. With 8 by 17
    // pixel characters and a 524 pixel group, the inset is 16 and previewWidth is 524 - 32 = 492.
    int gx = 0, gy = 0, gw = 0, gh = 0;
    GetControlRect(this, kMP3PreviewGroupId, &gx, &gy, &gw, &gh);
    const double cw = charWidthPixels > 0 ? charWidthPixels : 8.0;
    const double ch = charHeightPixels > 0 ? charHeightPixels : 17.0;
    previewX = gx + RoundAddHalfTruncate(2 * cw);
    previewY = gy + 2 * RoundAddHalfTruncate(0.94 * ch);
    previewWidth = gw - 2 * RoundAddHalfTruncate(2 * cw);
    // Button side and gap. With 8 pixel characters s is 54 and g is 10, so the strip starts 64 in
    // and is 492 - 128 = 364 wide, and the reload button starts at 492 - 54 = 438, again 10 after
    // the strip.
    const int s = RoundAddHalfTruncate(6.75 * cw), g = RoundAddHalfTruncate(1.25 * cw);
    LButton::CreateCoolImageButton(this, kMP3PreviewPlayId);
    LButton::CreateCoolImageButton(this, kMP3PreviewReloadId);
    AddPaintControlHost(this, kMP3PreviewStripId);
    MoveControl(this, kMP3PreviewPlayId, previewX, previewY, s, s);
    MoveControl(this, kMP3PreviewStripId, previewX + s + g, previewY, previewWidth - 2 * (s + g), s);
    MoveControl(this, kMP3PreviewReloadId, previewX + previewWidth - s, previewY, s, s);
    // The view is created on the host control added above, so that control has to exist first.
    previewView.Create(this, kMP3PreviewStripId);
    // Play stays off until UpdatePreviewButtons finds a finished waveform.
    EnableIds(this, {kMP3PreviewPlayId}, false);
    SetButtonImage(kMP3PreviewPlayId, kMP3PlayImage);
    SetButtonImage(kMP3PreviewReloadId, kMP3ReloadImage);
    LControl::SetToolTip(this, kMP3PreviewPlayId, "Play/Stop preview", nullptr, 0);
    LControl::SetToolTip(this, kMP3PreviewStripId, "Press Reload to Preview Settings", nullptr, 0);
    LControl::SetToolTip(this, kMP3PreviewReloadId, "Reload the preview waveform", nullptr, 0);
}

void MP3PreviewPage::SetButtonImage(int32_t id, int image)
{
    if (LCocoaButtonImpl* b = ButtonOf(this, id)) {
        b->setImageWithResourceID(image);
        b->SetNeedsDisplay();
    }
}

int MP3PreviewPage::ButtonImage(int32_t id) const
{
    const LCocoaButtonImpl* b = ButtonOf(this, id);
    return b ? b->imageId : 0;
}

void MP3PreviewPage::UpdatePreviewButtons()
{
    // The edit-mode frame dims the strip while lossless editing is chosen;
    // the page's own refreshes leave it off then.
    if (!previewAvailable || !view || previewView.IsDimmed())
        return;
    EnableIds(this, {kMP3PreviewReloadId}, settingsChanged);
    SetButtonImage(kMP3PreviewReloadId, settingsChanged ? kMP3RefreshReloadChangedImage : kMP3RefreshReloadImage);
    // At least one drawn column and no pass under way. Until then there is nothing to play, and
    // Play is shown dimmed.
    const bool waveform = !previewView.IsGenerating() && previewView.ColumnsDone() >= 1;
    if (waveform && player) {
        EnableIds(this, {kMP3PreviewPlayId}, true);
        SetButtonImage(kMP3PreviewPlayId, player->IsPlaying() ? kMP3RefreshStopImage : kMP3RefreshPlayImage);
    } else {
        EnableIds(this, {kMP3PreviewPlayId}, false);
        SetButtonImage(kMP3PreviewPlayId, kMP3RefreshPlayDimmedImage);
    }
}

// A rate too large for the 32-bit parameter gives position 0 instead of a wrapped value.
int64_t MP3PreviewPage::PlayLineFrames(int64_t ms, int64_t rate)
{
    return rate > INT32_MAX ? 0 : MillisecondsToFrames(ms, int32_t(rate));
}

// Moves the play line as the player reports time. Reports are dropped while the worker runs, since
// the strip may then be drawing or rescaling for a new file.
void MP3PreviewPage::OnPlayTime(const int64_t* milliseconds, int64_t)
{
    if (IsRunning() || !milliseconds)
        return;
    int64_t rate = 44100;
    {
        // The worker can replace the stream in TakePreview, so its rate is read under the lock.
        // With no usable stream the rate stays 44100.
        LLockGuard guard(previewLock_);
        if (!previewStream.IsEmpty() && previewStream.Get() != GetNullSoundSource())
            rate = previewStream->GetRate();
    }
    previewView.SetPlayPosition(PlayLineFrames(*milliseconds, rate));
}

// Resets the picture when the player reports a stop, such as the sound running out, where no click
// passed through TogglePlay.
void MP3PreviewPage::OnPlayStopped(int64_t)
{
    SetButtonImage(kMP3PreviewPlayId, kMP3PlayImage);
}

void MP3PreviewPage::OnMessage(int32_t id, int64_t, int64_t value)
{
    if (id == int32_t(kPreviewPlayPositionMessage))
        SeekPreview(value);
}

// Moves the play line, the player and the stream to the same frame. Player calls are made after
// the lock is released, on the handle taken under it.
void MP3PreviewPage::SeekPreview(int64_t frame)
{
    if (!previewAvailable || !player)
        return;
    LSoundSource sound;
    {
        LLockGuard guard(previewLock_);
        sound = previewStream;
    }
    auto moveTo = [&] {
        previewView.SetPlayPosition(frame);
        player->SetPosition(frame);
        if (!sound.IsEmpty())
            sound->Seek(frame);
    };
    // A playing preview is stopped, moved and started again through TogglePlay, which picks up the
    // position from the stream. A stopped one is just moved.
    if (player->IsPlaying()) {
        player->Stop();
        moveTo();
        TogglePlay();
    } else {
        moveTo();
    }
}

// Two error codes have a message. Any other, including 0 for no error, returns before playback is
// touched.
void MP3PreviewPage::ReportPlayError(int32_t code)
{
    const char* headline = nullptr;
    const char* text = nullptr;
    if (code == kMP3PlayErrorUnsupportedRate) {
        headline = "Unsupported sample rate";
        text = "The ASIO device you have selected as your audio output can't play this file as the sample "
               "rate is not supported by the driver. Please choose another audio output option.";
    } else if (code == kMP3PlayErrorExclusiveMode) {
        headline = "Sound Device in Exclusive Mode";
        text = "The device being used for audio output is in exclusive mode which means that only one "
               "application can play audio to it at a time. To allow Klangor access to the device, please "
               "stop playback from any other applications, or take the device out of exclusive mode.";
    } else {
        return;
    }
    if (player)
        player->Stop();
    SetButtonImage(kMP3PreviewPlayId, kMP3PlayImage);
    ShowCriticalMessage(view.get(), text, headline);
}

// Builds the first preview when the frame opens. The worker ends by posting a play command, and
// skipNextPlay swallows it, so opening the dialog draws the waveform without starting sound.
void MP3PreviewPage::OnFrameReady()
{
    if (OnOK())
        RegeneratePreview();
    skipNextPlay = true;
}

void MP3PreviewPage::OnCommand(int command, int extraDetail)
{
    if (command == kMP3PreviewReloadId)
        RegeneratePreview();
    else if (command == kMP3PreviewPlayId)
        TogglePlay();
    else
        LEmbeddedWindow::OnCommand(command, extraDetail);
}

// Stores the controls, then restarts the worker on the new settings. The steps run in this order
// because the worker reads the settings as it starts.
void MP3PreviewPage::RegeneratePreview()
{
    if (!previewAvailable || !player)
        return;
    if (!OnOK())
        return; // the refusal shows as its bubble tip
    // Play is a toggle and the worker posts one when it finishes. The old sound must be stopped by
    // now, or that toggle would stop it instead of starting the new preview.
    if (player->IsPlaying() && player->listener == this)
        TogglePlay();
    previewView.SetCaption("Generating Preview");
    previewView.RequestRedraw();
    // Only one worker runs at a time: the previous one is cancelled and waited for before the next
    // starts.
    StopAndWait();
    Start(kThreadPriorityLow);
    // The current settings are the ones being encoded, so Reload turns off until a control changes
    // again.
    settingsChanged = false;
    UpdatePreviewButtons();
}

// The worker thread's body. Cancellation is checked between the stages, and a failed or cancelled
// encode posts nothing, so playback doesn't start.
void MP3PreviewPage::Run()
{
    if (!CreatePreviewFile() || IsCancelled())
        return;
    LSoundSource sound;
    {
        LLockGuard guard(previewLock_);
        sound = previewStream;
    }
    // The waveform is drawn in full only when no finished one exists. Later encodes of the same
    // source keep the picture and rescale it if the length differs.
    if (previewView.IsGenerating() || previewView.Peaks().empty()) {
        // Drawing reads through the stream, so it is rewound before and after; without the second
        // seek playback would begin where the drawing ended.
        sound->Seek(0);
        previewView.GeneratePreview(sound, this);
        if (!IsCancelled())
            sound->Seek(0);
    } else if (sound->GetLength() != previewView.ScaledLength()) {
        // The waveform stays; the play line keeps its place in the new length.
        previewView.Rescale(sound->GetLength());
    }
    // Posted and not called, because this is the worker thread. OnNotifyData turns it into a Play
    // command for the page.
    if (!IsCancelled())
        PostData(kMP3PreviewPlayId, nullptr, 0);
}

void MP3PreviewPage::OnNotifyData(uint32_t code, const void*, uint64_t)
{
    if (code != kMP3PreviewPlayId)
        return;
    OnCommand(kMP3PreviewPlayId, 0);
    UpdatePreviewButtons();
}

// Called by the worker. Stream and file name change together under the lock, and the old file is
// unlinked only after the new stream has replaced the old one.
void MP3PreviewPage::TakePreview(const LSoundSource& sound, const std::string& path)
{
    LLockGuard guard(previewLock_);
    previewStream = sound;
    if (!previewFile.empty() && previewFile != path)
        unlink(previewFile.c_str());
    previewFile = path;
}

// Starts or stops the preview. It serves the Play button, the worker's posted message, and the
// restart after a seek.
void MP3PreviewPage::TogglePlay()
{
    if (!previewAvailable || !player)
        return;
    // Used up by one call, so just the next toggle is ignored.
    if (skipNextPlay) {
        skipNextPlay = false;
        return;
    }
    if (player->IsPlaying()) {
        player->Stop();
        SetButtonImage(kMP3PreviewPlayId, kMP3PlayImage);
        return;
    }
    previewView.ClearCaption();
    LSoundSource sound;
    {
        LLockGuard guard(previewLock_);
        sound = previewStream;
    }
    if (sound.IsEmpty() || sound.Get() == GetNullSoundSource() || sound->GetStatus() != kStreamOk)
        return;
    const int64_t rate = std::max<int64_t>(1, sound->GetRate());
    // Whole seconds and the remainder are converted apart, which keeps the product small for long
    // sounds. For 66150 frames at 44100: 1 * 1000 + 22050 * 1000 / 44100 = 1500 ms.
    auto ms = [rate](int64_t frames) { return frames / rate * 1000 + (frames % rate) * 1000 / rate; };
    // Length and position are both in milliseconds here. At 600 ms of a 1500 ms sound 900 are
    // left, below 1001, so play begins at 0; at 400 ms 1100 are left and it goes on from there.
    const int64_t left = ms(sound->GetLength()) - ms(sound->GetPosition());
    // Too little left to hear: from the start again.
    if (left < 1001) {
        if (left > 0)
            player->SetPosition(0);
        previewView.SetPlayPosition(0);
        sound->Seek(0);
    }
    player->Play(sound, LSoundPlayer::kPlayNow);
    SetButtonImage(kMP3PreviewPlayId, kMP3StopImage);
    // The exchange reads the error and clears it in one step, so the same failure isn't reported
    // again at the next play.
    ReportPlayError(player->output.error.exchange(0));
}

// ---- the page ----

MP3EncoderOptionsPage::MP3EncoderOptionsPage(MP3EncoderSettings* settings, MP3OptionsContext* context)
    : MP3PreviewPage(context), settings(settings), context(context)
{
}

// The wait can't be left to the base destructor: by then this class is gone, and a thread still
// running could no longer reach its override.
MP3EncoderOptionsPage::~MP3EncoderOptionsPage()
{
    // The thread runs this page's CreatePreviewFile.
    StopAndWait();
    if (view)
        DestroyWindow();
}

// Runs on the worker. It encodes the source into a new file in the private folder and hands it
// over through TakePreview only when it was written and opened without error; after a failure the
// earlier preview stays in place.
bool MP3EncoderOptionsPage::CreatePreviewFile()
{
    if (!settings || !context || context->previewSource.IsEmpty() || tempFolder.empty())
        return false;
    // Kept so the settings can be put back at the end if the page was closed meanwhile.
    const MP3EncoderSettings copyA = *settings;
    // The folder is the user's alone; the file inside is for any player.
    const std::string path = CreateEmptyMP3File(tempFolder, 0666);
    if (path.empty())
        return false;
    // The sink gets a pointer to this copy, which outlives it, and not to the live settings, which
    // the page's OnOK can change during the encode.
    const MP3EncoderSettings copyB = *settings;
    LSoundSource source = context->previewSource;
    const int32_t rate = source->GetRate() > 0 ? source->GetRate() : 44100;
    LSoundSink sink;
    // Channel mode 3, Mono, writes one channel; the other modes write two. A source without a
    // valid rate is taken as 44100.
    CreateMP3FileSink(&sink, path.c_str(), &copyB, uint32_t(rate), copyB.channelMode == 3 ? 1 : 2);
    bool ok = !sink->HasFailed();
    if (ok) {
        source->Seek(0);
        SoundWriteJob job;
        job.title = "Creating Preview MP3";
        // The job holds plain pointers, so source and sink must stay alive until WriteSourceToSink
        // returns.
        job.source = source.Get();
        job.sink = sink.Get();
        job.limit = 1;
        ok = WriteSourceToSink(this, &job) == kWriteDone;
        if (ok) {
            // Finish can itself fail, so the sink is asked again afterwards.
            sink->Finish();
            ok = !sink->HasFailed();
        }
    }
    // The sink is dropped before the same file is opened for reading.
    sink = LSoundSink();
    LSoundSource opened;
    if (ok) {
        OpenMP3File(opened, path.c_str());
        ok = !opened.IsEmpty() && opened->GetStatus() == kStreamOk;
    }
    if (ok)
        TakePreview(opened, path);
    else
        unlink(path.c_str());
    // Set by CanClose. A page closed during the encode gets the settings from the start of this
    // run, both in memory and saved.
    if (cancelled) {
        *settings = copyA;
        SaveMP3EncoderSettings(copyA);
    }
    return ok;
}

// Places the controls at fixed offsets in the 560 by 550 page. The rate and quality rows are only
// provisional: LayoutOptionColumns reads their rectangles later and lays them out again.
void BuildMP3EncoderOptionsPageControls(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    // Adds the page origin, so labels use the same page-relative numbers as the controls around
    // them.
    auto label = [&](int32_t id, const char* text, int lx, int ly, int w, int h = 21) {
        LTextStatic::CreateAt(window, id, text, LTextStaticStyle{}, x + lx, y + ly, w, h);
    };
    LGroup::CreateAt(window, 10001, "Bitrate", x + 18, y + 14, 524, 252);
    // Opens a group so that the CBR and VBR buttons created below belong together.
    LButton::StartRadioGroup(window);
    LButton::CreateRadioButton(window, kMP3CbrRadioId,
                               "Constant Bitrate (CBR)  -  Use a fixed bitrate all the time", x + 30, y + 40,
                               498, 21);
    LPullDownList::CreateAt(window, kMP3CbrRateId, x + 392, y + 66, 136);
    label(kMP3CbrRateLabelId, "Bitrate (kbps):", 54, 68, 337);
    LButton::CreateRadioButton(window, kMP3VbrRadioId,
                               "Variable Bitrate (VBR)  -  Target a specific quality of audio", x + 30,
                               y + 96, 498, 21);
    LPullDownList::CreateAt(window, kMP3VbrQualityId, x + 392, y + 122, 136);
    label(kMP3VbrQualityLabelId, "Quality:", 54, 124, 337);
    LPullDownList::CreateAt(window, kMP3VbrMinId, x + 392, y + 152, 136);
    label(kMP3VbrMinLabelId, "Minimum Bitrate (kbps):", 54, 154, 337);
    LPullDownList::CreateAt(window, kMP3VbrMaxId, x + 392, y + 182, 136);
    label(kMP3VbrMaxLabelId, "Maximum Bitrate (kbps):", 54, 184, 337);
    // Created empty; ShowLowQualityNote fills it when a rate is too low.
    label(kMP3NoteId, "", 30, 212, 498, 38);
    LGroup::CreateAt(window, 10018, "Other", x + 18, y + 308, 524, 112);
    LPullDownList::CreateAt(window, kMP3ChannelModeId, x + 392, y + 334, 136);
    label(kMP3ChannelModeLabelId, "Channel Encoding Mode:", 30, 336, 361);
    LButton::CreateCheckBox(window, kMP3CrcId, "Include CRC to Detect Errors", x + 30, y + 364, 498, 21);
    LButton::CreateCheckBox(window, kMP3HighQualityId, "High Quality Encoding (Slower)", x + 30, y + 390, 498,
                            21);
    LGroup::CreateAt(window, kMP3PreviewGroupId, "Preview", x + 18, y + 430, 524, 110);
}

// Fills the lists and shows the settings. The lists must be filled before anything is selected,
// and UpdateControls comes last because it reads the selections back.
void MP3EncoderOptionsPage::Create()
{
    platform::View* v = view.get();
    if (!v || !settings)
        return;
    FillList(v, kMP3CbrRateId, kBitRates, 17);
    FillList(v, kMP3VbrMinId, kBitRates, 17);
    FillList(v, kMP3VbrMaxId, kBitRates, 17);
    FillList(v, kMP3VbrQualityId, kQualities, 10);
    FillList(v, kMP3ChannelModeId, kChannelModes, 5);
    LButton::SetState(v, kMP3CbrRadioId, settings->constantBitRate ? 1 : 0);
    LButton::SetState(v, kMP3VbrRadioId, settings->constantBitRate ? 0 : 1);
    // The default is selected first and the stored rate second, so the list already shows 224
    // before a stored rate is looked up. The limits below do the same with 32 and 320.
    SelectRate(v, kMP3CbrRateId, 224);
    SelectRate(v, kMP3CbrRateId, settings->cbrBitRate);
    // A stored quality outside 0 to 9 shows as 3. The channel mode is guarded the same way below:
    // 5 or more shows as Auto.
    LPullDownList::SetSelectedIndex(v, kMP3VbrQualityId,
                                    settings->vbrQuality < 10 ? settings->vbrQuality : 3);
    LButton::SetState(v, kMP3HighQualityId, settings->highQuality ? 1 : 0);
    SelectRate(v, kMP3VbrMinId, 32);
    SelectRate(v, kMP3VbrMinId, settings->vbrMinBitRate);
    SelectRate(v, kMP3VbrMaxId, 320);
    SelectRate(v, kMP3VbrMaxId, settings->vbrMaxBitRate);
    LButton::SetState(v, kMP3CrcId, settings->errorProtection ? 1 : 0);
    LPullDownList::SetSelectedIndex(v, kMP3ChannelModeId,
                                    settings->channelMode < 5 ? settings->channelMode : 4);
    // A list choice reaches the page as a command, so the controls follow it.
    const int32_t listCommands[][2] = {{kMP3CbrRateId, 1000},
                                       {kMP3VbrMinId, 1001},
                                       {kMP3VbrMaxId, 1002},
                                       {kMP3VbrQualityId, 1003},
                                       {kMP3ChannelModeId, 1004}};
    for (const auto& pair : listCommands)
        LPullDownList::SetSelectionChangeCommand(v, pair[0], pair[1]);
    if (context && context->warnLowQuality)
        ShowLowQualityNote(settings->constantBitRate ? kMP3CbrRateId : kMP3VbrMinId);
    LayoutOptionColumns();
    if (previewAvailable) {
        SetupPreviewControls();
    } else {
        LControl::ShowView(LControl::Find(v, kMP3PreviewGroupId), false);
    }
    UpdateControls();
}

// Lays out the label and list rows again under their radio button from measured sizes. It starts
// from the rectangles the controls were created with, so it has to run after they exist.
void MP3EncoderOptionsPage::LayoutOptionColumns()
{
    struct Block
    {
        int32_t radio;
        std::vector<std::array<int32_t, 2>> rows; // label, list
        bool trailingSpacer;
    };
    // The VBR range comes before the quality it bounds.
    const Block blocks[] = {
        {kMP3CbrRadioId, {{kMP3CbrRateLabelId, kMP3CbrRateId}}, true},
        {kMP3VbrRadioId,
         {{kMP3VbrMinLabelId, kMP3VbrMinId}, {kMP3VbrMaxLabelId, kMP3VbrMaxId},
          {kMP3VbrQualityLabelId, kMP3VbrQualityId}},
         false},
    };
    const double cw = charWidthPixels > 0 ? charWidthPixels : 8.0;
    const double line = charHeightPixels > 0 ? charHeightPixels : 17.0;
    // With 8 by 17 pixel characters the rows are indented by 24 and stand 10 apart (0.59 * 17 =
    // 10.03).
    const int32_t indent = RoundAddHalfTruncate(3 * cw), gap = RoundAddHalfTruncate(0.59 * line);
    for (const Block& b : blocks) {
        int rx = 0, ry = 0, rw = 0, rh = 0;
        GetControlRect(this, b.radio, &rx, &ry, &rw, &rh);
        // The column starts where its first row was created.
        int top = INT32_MAX;
        LGUILayoutTable block(this);
        block.BeginRow();
        block.AddCell(new LGUILayoutCell(indent, 0, 0, 0));
        auto* column = new LGUILayoutColumnTable(this);
        column->horizontalWeight = 100;
        block.AddCell(column);
        block.EndRow();
        for (size_t i = 0; i < b.rows.size(); ++i) {
            int lx = 0, ly = 0, lw = 0, lh = 0, cx = 0, cy = 0, cwid = 0, ch = 0;
            GetControlRect(this, b.rows[i][0], &lx, &ly, &lw, &lh);
            GetControlRect(this, b.rows[i][1], &cx, &cy, &cwid, &ch);
            // The smallest top of the block's labels and lists. It starts at INT32_MAX so that the
            // first row replaces it.
            top = std::min({top, ly, cy});
            if (i > 0)
                AddSpacerCell<LWindow>(column, gap, 0);
            auto* row = new LGUILayoutNestedTable(this);
            row->horizontalWeight = 100;
            row->BeginRow();
            row->AddCell(new LGUILayoutControlCell(b.rows[i][0], 0, lh, 70, 0, 0, 1));
            // The list keeps its width at the column's right edge.
            row->AddCell(new LGUILayoutControlCell(b.rows[i][1], cwid, std::max(ch, lh), 30, 0, 2, 1))->maxWidth =
                cwid;
            row->EndRow();
            column->AddCell(row);
        }
        if (b.trailingSpacer)
            AddSpacerCell<LWindow>(column, gap, 0);
        // Measured first, because Layout is given the block's minHeight as its height.
        block.Measure(2.0);
        block.Layout(this, rx, top, rw, block.minHeight);
    }
}

// The number the selected entry begins with. Empty or non-numeric text gives 0, which callers
// treat as a very low rate.
int32_t MP3EncoderOptionsPage::SelectedKbps(int32_t id) const
{
    char text[260] = {};
    LPullDownList::GetSelectedText(const_cast<MP3EncoderOptionsPage*>(this), id, text);
    return int32_t(std::strtol(text, nullptr, 10));
}

// Enables what fits the chosen radio button and the rate. It changes no settings and can run as
// often as needed.
void MP3EncoderOptionsPage::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const bool cbr = Checked(v, kMP3CbrRadioId);
    EnableIds(this, {kMP3CbrRateId, kMP3CbrRateLabelId, kMP3HighQualityId}, cbr);
    EnableIds(this,
              {kMP3VbrQualityId, kMP3VbrQualityLabelId, kMP3VbrMinId, kMP3VbrMinLabelId, kMP3VbrMaxId,
               kMP3VbrMaxLabelId},
              !cbr);
    // Below 24 kbps the encoder only does mono.
    const int32_t kbps = SelectedKbps(cbr ? kMP3CbrRateId : kMP3VbrMinId);
    if (kbps < 24) {
        // Rates 8 and 16 end up here. The mode chosen before isn't kept, so raising the rate again
        // leaves Mono selected until the user changes it.
        LPullDownList::SetSelectedIndex(v, kMP3ChannelModeId, 3);
        EnableIds(this, {kMP3ChannelModeId}, false);
    } else {
        EnableIds(this, {kMP3ChannelModeId}, true);
    }
    // The strip's view exists only after SetupPreviewControls, so earlier calls leave the buttons
    // alone.
    if (previewAvailable && previewView.view.get())
        UpdatePreviewButtons();
}

// Copies the controls into the settings and saves them if the range is accepted. False means
// refused, with the reason in lastRefusal_ and in a bubble at the maximum list. Without a view or
// settings it accepts and stores nothing.
bool MP3EncoderOptionsPage::OnOK()
{
    platform::View* v = view.get();
    if (!v || !settings)
        return true;
    MP3EncoderSettings& s = *settings;
    s.constantBitRate = Checked(v, kMP3CbrRadioId) ? 1 : 0;
    s.cbrBitRate = uint16_t(SelectedKbps(kMP3CbrRateId));
    // No selection may give a negative index, which would wrap to a large value in a uint8_t, so
    // it is raised to 0.
    s.vbrQuality = uint8_t(std::max(0, LPullDownList::GetSelectedIndex(v, kMP3VbrQualityId)));
    s.highQuality = Checked(v, kMP3HighQualityId) ? 1 : 0;
    s.vbrMinBitRate = uint16_t(SelectedKbps(kMP3VbrMinId));
    s.vbrMaxBitRate = uint16_t(SelectedKbps(kMP3VbrMaxId));
    s.errorProtection = Checked(v, kMP3CrcId) ? 1 : 0;
    s.channelMode = uint8_t(std::max(0, LPullDownList::GetSelectedIndex(v, kMP3ChannelModeId)));
    lastRefusal_.clear();
    // The range matters only for VBR, and control method 2 is exempt. A range of 24 to 192 is too
    // far apart and 160 to 128 is upside down, while 32 to 192 passes because the minimum must be
    // 31 or less for the first test.
    if (!s.constantBitRate && s.bitRateControlMethod != 2) {
        if (s.vbrMaxBitRate >= 161 && s.vbrMinBitRate <= 31)
            lastRefusal_ = kMP3TooFarApartMessage;
        else if (s.vbrMaxBitRate < s.vbrMinBitRate)
            lastRefusal_ = kMP3MaxBelowMinMessage;
        if (!lastRefusal_.empty()) {
            LWindow::ShowControlBubbleTip(this, &tip_, kMP3VbrMaxId, lastRefusal_.c_str());
            return false;
        }
    }
    SaveMP3EncoderSettings(s);
    return true;
}

// Closing is never refused. The flag tells a running CreatePreviewFile to put its starting
// settings back.
bool MP3EncoderOptionsPage::CanClose()
{
    cancelled = true;
    return true;
}

// Commands 1000 to 1004 are the ones Create gave the lists. A radio button shares the case of the
// list that it makes current, so the low-quality note follows whichever rate now applies.
void MP3EncoderOptionsPage::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case 1000:
    case kMP3CbrRadioId:
        ShowLowQualityNote(kMP3CbrRateId);
        settingsChanged = true;
        UpdateControls();
        return;
    case 1001:
    case kMP3VbrRadioId:
        ShowLowQualityNote(kMP3VbrMinId);
        settingsChanged = true;
        UpdateControls();
        return;
    case 1002:
        ShowLowQualityNote(kMP3VbrMaxId);
        settingsChanged = true;
        UpdateControls();
        return;
    case 1003:
    case 1004:
    case kMP3CrcId:
    case kMP3HighQualityId:
        settingsChanged = true;
        UpdateControls();
        return;
    default:
        MP3PreviewPage::OnCommand(command, extraDetail);
    }
}

void MP3EncoderOptionsPage::ShowHelp()
{
    OpenHelpTopic("kb/10095.html");
}

// Checks the rates behind the given list and shows or clears the note. It also reports to the
// caller, through context->meetsMinimum, whether they reach the required minimum.
void MP3EncoderOptionsPage::ShowLowQualityNote(int32_t id)
{
    if (!context || !context->warnLowQuality || !view)
        return;
    LTextStatic::SetText(this, kMP3NoteId, "");
    // Assumed met until a rate below proves otherwise; the old note is cleared too, so a raised
    // rate removes it.
    context->meetsMinimum = 1;
    bool low = false;
    // Either VBR limit brings in both, so a good maximum can't hide a low minimum. For CBR only
    // the first entry of ids is read.
    const bool pair = id == kMP3VbrMinId || id == kMP3VbrMaxId;
    const int32_t ids[2] = {pair ? kMP3VbrMinId : id, kMP3VbrMaxId};
    for (int i = 0; i < (pair ? 2 : 1); ++i) {
        const int32_t examined = ids[i];
        const int32_t kbps = SelectedKbps(examined);
        // Two separate limits: the caller's minimum sets the result, the good-quality rate decides
        // whether the note appears.
        if (kbps < context->minimumKbps)
            context->meetsMinimum = 0;
        if (kbps < int32_t(kMP3GoodQualityKbps))
            low = true;
    }
    if (!low)
        return;
    char text[400];
    std::snprintf(text, sizeof text, kMP3LowQualityNote, kMP3GoodQualityKbps);
    LGuiColor red;
    // Colour channels are 16 bits wide; the dark theme gets a lighter red.
    red.rgb = darkTheme ? LRGBColor{0xE900, 0x8000, 0x9300} : LRGBColor{0xFF00, 0, 0};
    LTextStatic::SetTextColor(view.get(), kMP3NoteId, red);
    LTextStatic::SetText(this, kMP3NoteId, text);
}

// Sets the controls alone; the settings change when OnOK next runs. UpdateControls comes last so
// that the 224 rate turns the channel mode list back on if a low rate had turned it off.
void MP3EncoderOptionsPage::RestoreMP3Defaults()
{
    platform::View* v = view.get();
    if (!v)
        return;
    LPullDownList::SelectItemWithText(v, kMP3CbrRateId, "224");
    LButton::SetState(v, kMP3CbrRadioId, 1);
    LButton::SetState(v, kMP3VbrRadioId, 0);
    LPullDownList::SetSelectedIndex(v, kMP3VbrQualityId, 3);
    LButton::SetState(v, kMP3HighQualityId, 1);
    LPullDownList::SelectItemWithText(v, kMP3VbrMinId, "32");
    LPullDownList::SelectItemWithText(v, kMP3VbrMaxId, "320");
    LButton::SetState(v, kMP3CrcId, 0);
    LPullDownList::SetSelectedIndex(v, kMP3ChannelModeId, 4);
    UpdateControls();
}

// ---- the frames ----

void MP3ButtonRowRect(LWindow* window, int x, int y, int dialogWidth, int rowOffset, int* rx, int* ry,
                      int* rw, int* rh)
{
    // Positions are design units and are scaled here, while the character height is already in
    // pixels. With scale 1, a height of 17 and a row at 566, the result is 566 + 21 + 16 = 603,
    // the plain dialog's full height.
    const double s = window && window->view ? GetBackingScaleFactor(window->view.get()) : 1.0;
    const float L = window ? window->charHeightPixels : 0.0f;
    *rx = int(x * s);
    *ry = int(y * s);
    *rw = int(dialogWidth * s);
    *rh =
        int(rowOffset * s) + RoundAddHalfTruncate(float(1.23f * L)) + RoundAddHalfTruncate(float(0.94f * L));
}

namespace {

// The button row shared by both frames. With create false only Restore Defaults is made here;
// Help, Cancel and OK are left out.
void BuildFrame(LWindow* window, int x, int y, bool create, int32_t restoreId, int restoreX, int row,
                int dialogWidth)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    platform::View* v = window->view.get();
    if (create)
        LButton::CreateAt(window, kCmdHelp, "", LButtonStyle{}, x + 18, y + row, 21, 21);
    LButton::CreateAt(window, restoreId, "Restore Defaults", LButtonStyle{}, x + restoreX, y + row, 160, 21);
    if (create) {
        // Offsets count from Restore Defaults. At restoreX 156, OK spans 444 to 544 in a 560 wide
        // dialog; at 212 it spans 500 to 600 in one 616 wide, so the right margin is 16 in both.
        LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + restoreX + 174, y + row, 100, 21);
        if (v)
            LButton::SetCancelKey(v);
        LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + restoreX + 288, y + row, 100, 21);
        if (v)
            LButton::SetDefaultKey(v, kCmdOK);
    }
    int rx = 0, ry = 0, rw = 0, rh = 0;
    MP3ButtonRowRect(window, x, y, dialogWidth, row, &rx, &ry, &rw, &rh);
    LWindow::LayoutDialogButtonsWithExtra(window, restoreId, rx, ry, rw, rh);
}

} // namespace

void BuildMP3OptionsDialogControls(LWindow* window, int x, int y, bool create)
{
    BuildFrame(window, x, y, create, kMP3RestoreDefaultsId, 156, 566, 560);
}

// The two mode buttons stand above and below the space for the page. Their texts are empty here
// and set in MP3EditModeDialog::Create.
void BuildMP3LosslessDialogControls(LWindow* window, int x, int y, bool create)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LButton::StartRadioGroup(window);
    LButton::CreateRadioButton(window, kMP3ReencodeRadioId, "", x + 18, y + 14, 580, 34);
    LButton::CreateRadioButton(window, kMP3LosslessRadioId, "", x + 18, y + 609, 580, 34);
    BuildFrame(window, x, y, create, kMP3EditRestoreDefaultsId, 212, 662, 616);
}

LDialogGenData MP3OptionsDialogRecord()
{
    // The height must agree with the row offset 566 given to BuildFrame, plus the button and the
    // bottom margin.
    LDialogGenData record;
    SetDialogGenData(&record, 560, 603, "MP3 Encoder Options", false, BuildMP3OptionsDialogControls);
    return record;
}

LDialogGenData MP3LosslessDialogRecord()
{
    // Same sum as the plain frame: 662 + 21 + 16 = 699.
    LDialogGenData record;
    SetDialogGenData(&record, 616, 699, "MP3 Encoder Options", false, BuildMP3LosslessDialogControls);
    return record;
}

MP3EncoderOptionsDialog::MP3EncoderOptionsDialog(MP3EncoderOptionsPage* page) : page(page) {}

MP3EncoderOptionsDialog::~MP3EncoderOptionsDialog()
{
    if (IsAlive())
        DestroyWindow();
}

// Puts the page into the frame as an embedded window. okLabel must be set before the dialog runs,
// because it is read here.
void MP3EncoderOptionsDialog::Create()
{
    if (!view || !page)
        return;
    LButton::SetText(view.get(), kCmdOK, okLabel);
    LDialogGenData record;
    SetDialogGenData(&record, kPageWidth, kPageHeight, "", false, BuildMP3EncoderOptionsPageControls);
    // The page's own Create() hides the base class's two-argument one, so the cast is needed to
    // reach it.
    static_cast<LEmbeddedWindow*>(page)->Create(this, record);
    const double s = GetBackingScaleFactor(view.get());
    page->SetRect(0, 0, int(kPageWidth * s), int(kPageHeight * s));
    LControl::SetFocus(this, kCmdOK);
}

// Passes on the page's answer, so a refused bitrate range refuses the frame's OK as well.
bool MP3EncoderOptionsDialog::OnOK()
{
    return page ? page->OnOK() : true;
}

void MP3EncoderOptionsDialog::OnReady()
{
    LLayoutWindow::OnReady();
    // The edit-mode frame applies nothing while lossless editing is chosen.
    const bool lossless = dynamic_cast<MP3EditModeDialog*>(this) && view &&
                          LButton::GetState(view.get(), kMP3LosslessRadioId) == 1;
    if (page && page->view) {
        if (lossless)
            page->skipNextPlay = true;
        else
            page->OnFrameReady();
    }
}

void MP3EncoderOptionsDialog::UpdateControls()
{
    if (page && page->view)
        page->UpdateControls();
}

void MP3EncoderOptionsDialog::OnCommand(int command, int extraDetail)
{
    if (command == kMP3RestoreDefaultsId && page) {
        page->RestoreMP3Defaults();
        return;
    }
    LWindow::OnCommand(command, extraDetail);
}

// The page object belongs to the caller; just its window is closed here.
void MP3EncoderOptionsDialog::OnDestroy()
{
    if (page && page->view)
        page->DestroyWindow();
}

void MP3EncoderOptionsDialog::ShowHelp()
{
    OpenHelpTopic("kb/10095.html");
}

MP3EditModeDialog::MP3EditModeDialog(MP3EncoderOptionsPage* page, uint8_t* losslessMode)
    : MP3EncoderOptionsDialog(page), losslessMode(losslessMode)
{
}

// Lets the base frame embed the page, then moves it to fit between the two mode buttons.
void MP3EditModeDialog::Create()
{
    MP3EncoderOptionsDialog::Create();
    if (!view || !page)
        return;
    const double C = charWidthPixels, L = charHeightPixels;
    int x = 0, y = 0;
    page->GetPosition(&x, &y);
    int w = 0, h = 0;
    page->GetContentSize(&w, &h);
    // With 8 by 17 pixel characters the page moves right by 16 + 20 = 36 and down by 16 + 21 + 20
    // = 57. At scale 1 its 550 height then ends at 607, just above the lossless button at 609.
    page->SetRect(x + RoundAddHalfTruncate(2 * C) + 2 * RoundAddHalfTruncate(1.25 * C),
                  y + RoundAddHalfTruncate(0.94 * L) + RoundAddHalfTruncate(1.23 * L) +
                      2 * RoundAddHalfTruncate(0.59 * L),
                  w, h);
    platform::View* v = view.get();
    const bool lossless = losslessMode && *losslessMode;
    LButton::SetState(v, kMP3LosslessRadioId, lossless ? 1 : 0);
    LButton::SetState(v, kMP3ReencodeRadioId, lossless ? 0 : 1);
    LButton::SetText(v, kMP3ReencodeRadioId,
                     "  Re-encode the MP3 File\n  Lossy recompression but with accurate editing");
    LButton::SetText(
        v, kMP3LosslessRadioId,
        "  Lossless Editing\n  Preserve original compressed audio with reduction in editing precision");
}

// Stores the mode first. Lossless editing doesn't use the encoder settings, so they are neither
// checked nor saved and a bad range can't block OK.
bool MP3EditModeDialog::OnOK()
{
    const bool lossless = view && Checked(view.get(), kMP3LosslessRadioId);
    if (losslessMode)
        *losslessMode = lossless ? 1 : 0;
    if (lossless)
        return true;
    return MP3EncoderOptionsDialog::OnOK();
}

// Brings the page in line with the chosen mode, dimming it as a whole for lossless.
void MP3EditModeDialog::UpdateControls()
{
    if (!view || !page || !page->view)
        return;
    const bool reencode = Checked(view.get(), kMP3ReencodeRadioId);
    page->SetEnabled(reencode);
    if (page->previewAvailable && page->previewView.view.get()) {
        // Only lossless editing stops the preview: this runs after every
        // command, Play's own included.
        if (!reencode && page->player && page->player->IsPlaying() && page->player->listener == page)
            page->player->Stop();
        // Must come before the page's UpdateControls below, because UpdatePreviewButtons does
        // nothing while the strip is dimmed.
        page->previewView.SetDimmed(!reencode);
        EnableIds(page, {kMP3PreviewReloadId, kMP3PreviewPlayId}, reencode);
        if (!reencode) {
            page->SetButtonImage(kMP3PreviewReloadId, kMP3ReloadDimmedImage);
            page->SetButtonImage(kMP3PreviewPlayId, kMP3PlayDimmedImage);
        }
    }
    // Turning both preview buttons on above is only a first step; for re-encoding this call sets
    // them again from the waveform and settingsChanged.
    if (reencode)
        page->UpdateControls();
}

void MP3EditModeDialog::OnCommand(int command, int extraDetail)
{
    platform::View* v = view.get();
    switch (command) {
    // The mode goes back to the stored one, not to a fixed default. losslessMode changes only on
    // OK, so this undoes a switch made since the dialog opened.
    case kMP3EditRestoreDefaultsId:
        if (v) {
            const bool lossless = losslessMode && *losslessMode;
            LButton::SetState(v, kMP3LosslessRadioId, lossless ? 1 : 0);
            LButton::SetState(v, kMP3ReencodeRadioId, lossless ? 0 : 1);
        }
        if (page)
            page->RestoreMP3Defaults();
        return;
    // The opposite button is cleared by hand here and in the next case, so the two can't both stay
    // on.
    case kMP3LosslessRadioId:
        if (v)
            LButton::SetState(v, kMP3ReencodeRadioId, 0);
        return;
    case kMP3ReencodeRadioId:
        if (v)
            LButton::SetState(v, kMP3LosslessRadioId, 0);
        return;
    default:
        LWindow::OnCommand(command, extraDetail);
    }
}

bool ShowMP3EncoderOptionsDialog(MP3EncoderSettings* settings, platform::View* ownerView,
                                 MP3OptionsContext* context)
{
    // Declared before either frame, so it is destroyed after them and the frame's page pointer
    // stays valid throughout.
    MP3EncoderOptionsPage page(settings, context);
    // A nonzero losslessMode selects the edit-mode frame, which writes the choice back on OK: 1
    // for lossless, 0 for re-encoding.
    if (context && context->losslessMode) {
        MP3EditModeDialog frame(&page, &context->losslessMode);
        std::snprintf(frame.okLabel, sizeof frame.okLabel, "%s", context->okText);
        return frame.RunDialog(ownerView, MP3LosslessDialogRecord());
    }
    MP3EncoderOptionsDialog frame(&page);
    if (context)
        std::snprintf(frame.okLabel, sizeof frame.okLabel, "%s", context->okText);
    return frame.RunDialog(ownerView, MP3OptionsDialogRecord());
}

bool ShowPodcastMP3Options(MP3EncoderSettings* settings, platform::View* parentView)
{
    // With no context there is no preview, no low-quality note and no OK text from the caller, and
    // the plain frame is used.
    return ShowMP3EncoderOptionsDialog(settings, parentView, nullptr);
}
