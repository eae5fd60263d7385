/*
 * Draws the waveform of a silence-trimmed sound on a property page, plays it, and trims again on
 * Reload once settings have changed. Two pages can share one TrimPreviewContext with its streams,
 * summary, player and flags, but each draws on a thread of its own. A trim result becomes two
 * streams, one for playing and one for drawing, so neither moves the other's position. A drawing
 * ends by posting a command, and OnCommand then updates the buttons and, if the preview is still
 * pending, starts the other page's drawing. Both threads must be stopped before the shared streams
 * are replaced.
 */
#include "effects/framework/dialogs/trim/trim_preview_page.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/stream_time.h"
#include "core/formats/rounding.h"
#include "effects/framework/dialogs/trim/trim_silences_dialog.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cstdio>

static_assert(IsListedPicture(kTrimPlayImage) && IsListedPicture(kTrimPlayDisabledImage) &&
                  IsListedPicture(kTrimStopImage) && IsListedPicture(kTrimReloadChangedImage) &&
                  IsListedPicture(kTrimReloadCurrentImage) && IsListedPicture(kTrimPlayDarkImage) &&
                  IsListedPicture(kTrimPlayDisabledDarkImage) && IsListedPicture(kTrimStopDarkImage) &&
                  IsListedPicture(kTrimReloadChangedDarkImage) && IsListedPicture(kTrimReloadCurrentDarkImage),
              "a trim preview picture is not in picture_table.inc");
// SetImage finds a dark picture by adding one fixed offset to the light one's id, so both sets
// have to keep the same order.
static_assert(kTrimPlayDarkImage - kTrimPlayImage == kTrimDarkImageOffset &&
                  kTrimReloadCurrentDarkImage - kTrimReloadCurrentImage == kTrimDarkImageOffset,
              "the dark pictures follow the light ones");

namespace {

// Gives null for a null window, for a window without a view, and for a control that is missing or
// of another class.
LCocoaButtonImpl* ButtonOf(const LWindow* w, int32_t id)
{
    return w && w->view ? dynamic_cast<LCocoaButtonImpl*>(LControl::Find(w->view.get(), id)) : nullptr;
}

// An empty source counts as length 0, so callers can test the length without testing the source
// first.
LSoundTime LengthOf(const LSoundSource& s)
{
    return s.IsEmpty() ? 0 : s->GetLength();
}

} // namespace

// Builds the summary line from the silent regions, in milliseconds. The margins are added back to
// a region before it is compared with the shortest silence: one margin at an edge, both in the
// middle. With a shortest silence of 500 ms, a start margin of 50 and an end pad of 100, a middle
// region of 360 ms makes 510 and counts, while the same region at the start makes 460 and does
// not.
std::string FormatTrimSummary(const AutoTrimSettings& settings, int32_t rate, LSoundTime length)
{
    const LSoundTime minFrames = MillisecondsToFrames(settings.shortestSilence, rate);
    const LSoundTime startFrames = MillisecondsToFrames(settings.startMargin, rate);
    const LSoundTime endFrames = MillisecondsToFrames(settings.endPad, rate);
    // In this mode a region at either edge counts whatever its length, and middle regions are left
    // out.
    const bool edgesOnly = settings.startAndEndOnly != 0;
    int64_t startMs = 0, endMs = 0, middleMs = 0;
    int32_t middleCount = 0;
    bool counted = false;
    for (const SilenceRegion& span : settings.regions) {
        const LSoundTime n = span.end - span.start;
        // Tested before the end, so a region that covers the whole sound is reported as start
        // silence and not twice.
        if (span.start == 0) {
            if (edgesOnly || n + endFrames >= minFrames) {
                startMs = FramesToMilliseconds(n, rate);
                counted = true;
            }
        } else if (span.end >= length) {
            if (edgesOnly || n + startFrames >= minFrames) {
                endMs = FramesToMilliseconds(n, rate);
                counted = true;
            }
        } else if (!edgesOnly && n + startFrames + endFrames >= minFrames) {
            ++middleCount;
            middleMs += FramesToMilliseconds(n, rate);
            counted = true;
        }
    }
    // A flag of its own, not the total, decides this: a region whose length converts to 0 ms still
    // counts as found.
    if (!counted)
        return kTrimSilenceNotFound;
    const int64_t totalMs = startMs + middleMs + endMs;
    char line[260];
    // The precision pads the milliseconds with zeros: 1234 ms prints as 1.234 and 50 ms as 0.050.
    std::snprintf(line, sizeof line,
                  "Silences Found:   %d.%.3ds Start   %dx Middle   %d.%.3ds End   (%d.%.3ds Total)",
                  int32_t(startMs / 1000), int32_t(startMs % 1000), middleCount, int32_t(endMs / 1000),
                  int32_t(endMs % 1000), int32_t(totalMs / 1000), int32_t(totalMs % 1000));
    return line;
}

// ---- the trim task

TrimPreviewTask::TrimPreviewTask(LWindow* owner, const TrimSilencesRequest& r)
    : LTaskWorker(owner, "Trim Silences", 0), request(r)
{
}

// Keeps the result for Reload, which treats any status but 0 as a trim without a result. The
// request points at the caller's cut list, which has to live until the task has ended.
void TrimPreviewTask::Run()
{
    status = TrimSilences(this, request);
}

// ---- the page

KRTrimPreviewPage::KRTrimPreviewPage(TrimPreviewContext* c, int32_t groupId, int32_t labelId)
    : context(c), previewGroupId(groupId), summaryLabelId(labelId)
{
}

// The thread draws into preview, so it is stopped before anything else goes. After OnDestroy
// registered_ is false and the handler is not removed a second time.
KRTrimPreviewPage::~KRTrimPreviewPage()
{
    StopDrawing();
    if (registered_)
        UnregisterWindowEventHandler(this);
    if (created_)
        preview.Detach();
}

// The theme is looked up at each call, so a button follows a theme change the next time its
// picture is set. Without the button nothing happens.
void KRTrimPreviewPage::SetImage(int32_t id, int32_t lightImage)
{
    if (LCocoaButtonImpl* b = ButtonOf(this, id))
        b->setImageWithResourceID(IsDarkThemeEnabled(view.get()) ? lightImage + kTrimDarkImageOffset : lightImage);
}

int KRTrimPreviewPage::ButtonImage(int32_t id) const
{
    LCocoaButtonImpl* b = ButtonOf(this, id);
    return b ? b->imageId : 0;
}

void KRTrimPreviewPage::Create()
{
    // 1.
    if (!registered_) {
        RegisterWindowEventHandler(this, this);
        registered_ = true;
    }
    // 2.
    LButton::CreateCoolImageButton(this, kTrimPlayButtonId);
    LButton::CreateCoolImageButton(this, kTrimReloadButtonId);
    // Nothing has been drawn yet; UpdateControls enables the button once there is something to
    // play.
    LControl::Enable(this, kTrimPlayButtonId, false);
    SetImage(kTrimPlayButtonId, kTrimPlayDisabledImage);
    SetImage(kTrimReloadButtonId, kTrimReloadChangedImage);
    // 3.
    AddPaintControlHost(this, kTrimWaveformId);
    preview.Create(this, kTrimWaveformId);
    // The other methods test this flag before touching the view, so a waveform view that could not
    // be made leaves the page usable.
    created_ = preview.view != nullptr;
    preview.SetCaption(kTrimPressReloadText);
    // 4. The builder placed the rest where the page's record wants it, and
    // the sheet keeps the page at that size.
    PlaceStrip();
    // 6.
    LControl::SetToolTip(this, kTrimPlayButtonId, "Play/Stop Preview", nullptr, 0);
    LControl::SetToolTip(this, kTrimWaveformId, "Preview Waveform", nullptr, 0);
    LControl::SetToolTip(this, kTrimReloadButtonId, "Reload the Preview Waveform", nullptr, 0);
    // 7. (centring and the OK button's title belong to the sheet, which
    // makes its buttons only when it runs.)
}

// Puts the play button, waveform and reload button in one row inside the group. With a page width
// of 400, x0 = 20, s = 40 and gap = 8, the waveform is 264 wide: play covers 20 to 60, the
// waveform 68 to 332 and reload 340 to 380, leaving 20 on the right as on the left. Without font
// sizes or a placed group the controls stay where they are.
void KRTrimPreviewPage::PlaceStrip()
{
    const double c = charWidthPixels, h = charHeightPixels;
    int gx = 0, gy = 0, gw = 0, gh = 0;
    GetControlRect(this, previewGroupId, &gx, &gy, &gw, &gh);
    int pageWidth = 0, pageHeight = 0;
    GetSize(&pageWidth, &pageHeight);
    if (c <= 0 || h <= 0 || gw <= 0 || pageWidth <= 0)
        return;
    const int32_t s = RoundAddHalfTruncate(6.75 * c), gap = RoundAddHalfTruncate(1.25 * c);
    const int32_t x0 = gx + RoundAddHalfTruncate(2 * c);
    const int32_t top = gy + 2 * RoundAddHalfTruncate(0.94 * h);
    // As wide as leaves the strip centred on the page.
    const int32_t waveWidth = std::max(1, pageWidth - 2 * (x0 + s) - 2 * gap);
    LWindow::MoveControl(this, kTrimPlayButtonId, x0, top, s, s);
    LWindow::MoveControl(this, kTrimWaveformId, x0 + s + gap, top, waveWidth, s);
    LWindow::MoveControl(this, kTrimReloadButtonId, x0 + s + gap + waveWidth + gap, top, s, s);
}

// Shows a result that was made before this page was ready. The exchange takes and clears the flag
// in one step, so the drawing started here ends with the plain "ended" command and does not set
// off the other page again.
void KRTrimPreviewPage::OnReady()
{
    LPropertyPage::OnReady();
    if (!context->previewPending.exchange(false))
        return;
    LTextStatic::SetText(this, summaryLabelId, context->summary);
    Redraw();
    StopDrawing();
    RefreshWaveform();
    RestartDrawing();
}

// The player is stopped and its former listener put back before the base takes the page down, so
// that no playback callback arrives at a page that is gone.
void KRTrimPreviewPage::OnDestroy()
{
    StopDrawing();
    if (context->player)
        context->player->Stop();
    RestorePlayer();
    if (registered_) {
        UnregisterWindowEventHandler(this);
        registered_ = false;
    }
    LPropertyPage::OnDestroy();
}

// With no saved listener the player keeps the one it has.
void KRTrimPreviewPage::RestorePlayer()
{
    LSoundPlayer* p = context->player;
    if (p && context->savedNotify) {
        p->listener = context->savedNotify;
        p->listenerContext = 0;
    }
}

// The pages share one player with a single listener, so the page that is shown or starts playing
// claims the callbacks.
void KRTrimPreviewPage::BorrowPlayer()
{
    if (LSoundPlayer* p = context->player) {
        p->listener = this;
        p->listenerContext = 0;
    }
}

void KRTrimPreviewPage::OnPageShown()
{
    BorrowPlayer();
    // A page drawn while hidden had no columns to draw into.
    if (created_ && preview.ColumnsDone() == 0 && LengthOf(context->displaySource) > 0 && !drawer_.IsRunning())
        RestartDrawing();
    Redraw();
}

void KRTrimPreviewPage::ShowHelp()
{
    OpenHelpTopic("trim");
}

void KRTrimPreviewPage::UpdateControls()
{
    if (!view)
        return;
    const bool changed = context->settingsChanged;
    LControl::Enable(this, kTrimReloadButtonId, changed);
    SetImage(kTrimReloadButtonId, changed ? kTrimReloadChangedImage : kTrimReloadCurrentImage);
    const LSoundSource& s = context->playSource;
    // Play stays off while a drawing runs and until some columns exist. IsEmpty comes before the
    // calls on the stream, which need one to be there.
    const bool playable = !preview.IsGenerating() && preview.ColumnsDone() > 0 && !s.IsEmpty() &&
                          s->GetStatus() == kStreamOk && s->GetLength() > 0;
    LControl::Enable(this, kTrimPlayButtonId, playable);
    if (!playable)
        SetImage(kTrimPlayButtonId, kTrimPlayDisabledImage);
    else
        SetImage(kTrimPlayButtonId,
                 context->player && context->player->IsPlaying() ? kTrimStopImage : kTrimPlayImage);
}

void KRTrimPreviewPage::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kTrimPlayButtonId:
        PlayStop();
        break;
    case kTrimReloadButtonId:
        Reload();
        break;
    case kTrimPreviewDrawnCommand:
        // Until the advanced page is ready the flag stays set, and that page's OnReady picks it
        // up.
        if (context->advancedPageReady) {
            // Cleared before the other page starts drawing. Its thread then finds no pending
            // preview and posts the "ended" command; with the flag still set, the two pages would
            // restart each other without end.
            context->previewPending = false;
            if (KRTrimPreviewPage* other = OtherPage(); other && other->view)
                other->RestartDrawing();
        }
        break;
    // Nothing to do but leave the switch, so that UpdateControls below can enable Play after the
    // drawing.
    case kTrimDrawingEndedCommand:
        break;
    default:
        LPropertyPage::OnCommand(command, extraDetail);
        return;
    }
    UpdateControls();
}

KRTrimPreviewPage* KRTrimPreviewPage::OtherPage() const
{
    KRTrimPreviewPage* basics = context->basicsPage;
    KRTrimPreviewPage* advanced = context->advancedPage;
    return basics == this ? advanced : basics;
}

// ---- reload

void KRTrimPreviewPage::Reload()
{
    // With unchanged settings the trim is skipped, and the present result is just drawn and played
    // again.
    LSoundPlayer* p = context->player;
    // 1.
    if (p && p->IsPlaying())
        PlayStop();
    // 2.
    if (context->settingsChanged) {
        // 3. The caller's sound stays as it is: the trim works on a copy.
        LCutListAudio copy(*context->sound);
        TrimPreviewTask task(this, {context->settings, &copy});
        // The status is read right after this, and the task works on the local copy, so both rely
        // on the trim having ended when the call returns.
        task.RunWithProgress(view.get());
        // 4. A cancelled or failed trim keeps the previous result.
        if (task.status != 0) {
            // Playback was stopped above, so this toggle starts the previous result, if there is
            // one. settingsChanged stays set, and Reload can be tried again.
            PlayStop();
            return;
        }
        // 5.
        context->settingsChanged = false;
        // Uses the length of the untrimmed sound, because the regions are positions in it and the
        // end region is recognised by reaching that length.
        const std::string line =
            FormatTrimSummary(*context->settings, context->sound->GetRate(), context->sound->GetLength());
        std::snprintf(context->summary, sizeof context->summary, "%s", line.c_str());
        // 6. Both pages stop drawing before the stream they draw goes.
        KRTrimPreviewPage* other = context->advancedPageReady ? OtherPage() : nullptr;
        StopDrawing();
        if (other)
            other->StopDrawing();
        // Two streams over one cut list: drawing rewinds its stream while the player may be
        // reading the other.
        CreateCutListSource(context->playSource, copy);
        CreateCutListSource(context->displaySource, copy);
        // 7.
        for (KRTrimPreviewPage* page : {this, other}) {
            if (!page || !page->view)
                continue;
            LTextStatic::SetText(page, page->summaryLabelId, context->summary);
            page->Redraw();
            page->RefreshWaveform();
            page->UpdateControls();
        }
        // The trim left no sound. RefreshWaveform has already put up the text for that, so there
        // is nothing to draw or play.
        if (LengthOf(context->playSource) <= 0) {
            PlayStop();
            return;
        }
    }
    // 8.
    context->previewPending = true;
    // The pending flag is set before the thread starts, because DrawWaveform reads it at its end
    // to choose the command it posts.
    StopDrawing();
    RestartDrawing();
    // 9.
    PlayStop();
}

// Resets the caption and the shown length for the current result. For a result with sound the
// caller has to start the drawing; only the empty case starts one here.
void KRTrimPreviewPage::RefreshWaveform()
{
    if (!created_)
        return;
    // 1. (the peaks go with the next drawing, which this page's thread runs;
    // once cleared, the view's own redraws leave a caption set below alone)
    preview.ClearCaption();
    preview.SetCaption("");
    // 2.
    const LSoundTime length = LengthOf(context->playSource);
    shownLength = length;
    // 3.
    if (context->playSource.IsEmpty() || length <= 0) {
        preview.SetCaption(kTrimNoAudioText);
        // No drawing follows an empty result: clear the old peaks now.
        RestartDrawing();
    }
    // 4.
    preview.Redraw();
}

// Returns once the drawing thread has ended, after which the sources it read can be exchanged. It
// must not be called from that thread, which would wait for itself.
void KRTrimPreviewPage::StopDrawing()
{
    if (created_)
        preview.ForgetTaskContext();
    drawer_.StopAndWait();
}

void KRTrimPreviewPage::RestartDrawing()
{
    StopDrawing();
    if (!created_)
        return;
    // Assigned only after StopDrawing, because the thread reads this member without a lock.
    drawSource_ = context->displaySource;
    drawer_.Start(kThreadPriorityLow);
}

// Runs on the page's drawing thread. It touches no buttons or text itself but posts a command for
// OnCommand to handle. The command is posted even when the drawing was cancelled or had no source,
// so the buttons are brought up to date in those cases too.
void KRTrimPreviewPage::DrawWaveform()
{
    // 1.
    if (!drawer_.IsCancelled() && !drawSource_.IsEmpty()) {
        // The stream keeps its position from the last drawing, so it is rewound first.
        drawSource_->Seek(0);
        preview.GeneratePreview(drawSource_, &drawer_);
    }
    // 2.
    if (!view)
        return;
    const bool pending = context->previewPending.load();
    PostCommandToViewWindow(view.get(), pending ? kTrimPreviewDrawnCommand : kTrimDrawingEndedCommand, 0, 0);
}

// ---- playback

void KRTrimPreviewPage::PlayStop()
{
    // A toggle: a playing sound is stopped, a stopped one started. Reload and Seek rely on this
    // and stop the player themselves before calling it to start.
    LSoundPlayer* p = context->player;
    if (!p)
        return;
    // 1.
    if (p->IsPlaying()) {
        p->Stop();
        SetImage(kTrimPlayButtonId, kTrimPlayImage);
        return;
    }
    // 2.
    LSoundSource& s = context->playSource;
    if (s.IsEmpty() || s->GetStatus() != kStreamOk || s->GetLength() <= 0)
        return;
    // 3.
    const int32_t rate = s->GetRate();
    const int64_t lengthMs = FramesToMilliseconds(s->GetLength(), rate);
    const int64_t positionMs = FramesToMilliseconds(s->GetPosition(), rate);
    // The marker and the stream are reset together, so the display agrees with what is heard.
    if (TrimPreviewStartsOver(lengthMs, positionMs)) {
        if (created_)
            preview.SetPlayPosition(0);
        s->Seek(0);
    }
    // 4.
    BorrowPlayer();
    p->Play(s, LSoundPlayer::kPlayNow);
    // 5.
    SetImage(kTrimPlayButtonId, kTrimStopImage);
    // 6.
    const int32_t code = p->output.error.exchange(0);
    // The exchange has cleared the code, so one failure is reported once. Codes other than these
    // two bring up no message.
    if (code == kPlayerErrorExclusive || code == kPlayerErrorSampleRate)
        ShowPlayerError(code);
}

// Needs a player, which PlayStop has checked. Any code but the exclusive one gets the sample rate
// text, so it should be called with these two codes only.
void KRTrimPreviewPage::ShowPlayerError(int32_t code)
{
    context->player->Stop();
    SetImage(kTrimPlayButtonId, kTrimPlayImage);
    const bool exclusive = code == kPlayerErrorExclusive;
    LMessageBox box(view.get(), exclusive ? kTrimExclusiveText : kTrimRateText,
                    exclusive ? kTrimExclusiveTitle : kTrimRateTitle);
    box.Show();
}

// Playback is stopped before the marker, player and stream are moved to the frame, and PlayStop
// starts it again afterwards if it was running. The stream is moved even without a player, so that
// a later start reads from there.
void KRTrimPreviewPage::Seek(LSoundTime frame)
{
    LSoundPlayer* p = context->player;
    LSoundSource& s = context->playSource;
    const bool playing = p && p->IsPlaying();
    if (playing)
        p->Stop();
    if (created_)
        preview.SetPlayPosition(frame);
    if (p)
        p->SetPosition(frame);
    if (!s.IsEmpty())
        s->Seek(frame);
    if (playing)
        PlayStop();
    UpdateControls();
}

// p2 is the frame to go to; other messages are dropped.
void KRTrimPreviewPage::OnMessage(int32_t id, int64_t, int64_t p2)
{
    if (id == int32_t(kPreviewPlayPositionMessage))
        Seek(p2);
}

void KRTrimPreviewPage::OnPlayStopped(int64_t)
{
    SetImage(kTrimPlayButtonId, kTrimPlayImage);
}

void KRTrimPreviewPage::OnPlayTime(const int64_t* milliseconds, int64_t)
{
    // While a drawing runs the marker is left alone. A null pointer and times of 0 or less are
    // ignored too.
    if (drawer_.IsRunning() || !created_ || !milliseconds || *milliseconds <= 0)
        return;
    const LSoundSource& s = context->playSource;
    // Without a source a rate of 44100 stands in. At that rate 500 ms puts the marker at frame
    // 22050.
    const int32_t rate = s.IsEmpty() ? 44100 : s->GetRate();
    preview.SetPlayPosition(MillisecondsToFrames(*milliseconds, rate));
}
