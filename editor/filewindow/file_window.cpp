/*
 * Shows one open sound as an overview, a main waveform, an optional spectrogram and a ruler, and
 * keeps them in step with one KREditDocument. A change comes in as a numbered message or a ruler
 * callback, is written to the document and then handed to the other views; the source argument
 * names the view that already has it. The host hears of changes through Post. Create has to build
 * the controls before the views attach to them, and SyncWithDocument pushes out the whole document
 * state after its audio changed. Sample drawing runs as start, apply and commit over the shared
 * range editLow to editHigh.
 */
#include "editor/filewindow/file_window.h"

#include "core/formats/rounding.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/disk_space.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "effects/framework/effect_operation.h"
#include "platform/ui/controls.h"
#include "platform/ui/native_height.h"
#include "platform/ui/scroll_view.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// "Set": present, non-empty and not starting with '0'.
bool SettingSet(const char* section, const char* name)
{
    char value[kSettingTextSize];
    // The default is an empty string, so a missing setting answers false just as "0" does. Only
    // the first character counts: "1" and "yes" are set, "0" and "01" are not.
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != 0 && value[0] != '0';
}

// The stretch that one drag step draws, rendered into its own small cache
// file; the runner puts it in place of the stretch.
class EditSamplesOperation : public KREffectOperation
{
public:
    // Keeps a reference to the stretch, not a copy, so the stretch has to outlive the operation.
    // ApplyDrawnStretch builds and runs it within one call. first is the document frame that
    // becomes frame 0 of the rendered buffer.
    EditSamplesOperation(const DrawnStretch& stretch, LSoundTime first) : stretch_(stretch), first_(first) {}
    const char* GetName() const override { return "Edit Samples"; }
    int Process(LTaskContext*, LCutListAudio* target) override
    {
        const LSoundTime n = target->GetLength();
        const int c = std::max<int>(1, target->GetChannels());
        // Interleaved and zeroed, so a frame for which the stretch holds no point is written as 0.
        std::vector<float> buffer(size_t(n * c), 0.0f);
        for (const DrawnPoint& point : stretch_.points) {
            // Points carry document frames, the buffer counts from first_. With first_ = 1000, a
            // point at frame 1003 of a stereo sound gives at = 3 and fills buffer[6] and
            // buffer[7]: all channels get the same value. Points outside the target are skipped,
            // which keeps the index inside the buffer.
            const LSoundTime at = point.frame - first_;
            if (at < 0 || at >= n)
                continue;
            for (int k = 0; k < c; ++k)
                buffer[size_t(at * c + k)] = point.value;
        }
        // The inner scope destroys the sink before the length of result is read. The target is
        // assigned only after that length proved to be n, so a failed or short write leaves the
        // target's audio as it was.
        LCutListAudio result;
        {
            LSoundSink sink;
            CreateAudioCacheSink(sink, &result, target->GetRate(), uint8_t(c));
            if (sink.IsEmpty())
                return kEffectFailed;
            sink->Write(buffer.data(), n);
        }
        if (result.GetLength() != n)
            return kEffectFailed;
        *target = result;
        return kEffectDone;
    }

private:
    const DrawnStretch& stretch_;
    LSoundTime first_;
};

} // namespace

// Layout -----------------------------------------------------------------------

namespace {

// One zoom column: scroll bar, zoom-in button, track bar, zoom-out and
// default buttons, top to bottom. The main column's track bar shares what
// the buttons leave; the spectrogram's takes a third of the whole column.
void LayOutColumn(int x, int m, int top, int columnHeight, int b, int trackLimit, bool spectrogramColumn,
                  bool extraB, double k, int sw, FileWindowColumn* out)
{
    // The three buttons take 3 * b together and appear only when the column is more than twice
    // that high. With columnHeight 600, b 20, k 1 and a limit of 200, the main column reserves 60
    // and its track bar gets (600 - 60) / 4 = 135; the spectrogram's gets 600 / 3 = 200. A track
    // bar of 60 scaled units or less is dropped.
    const bool buttons = columnHeight > 6 * b;
    const int reserved = buttons ? 3 * b : 0;
    const int t = std::min(spectrogramColumn ? columnHeight / 3 : (columnHeight - reserved) / 4, trackLimit);
    out->trackBarShown = t > 2 * int(std::trunc(30 * k));
    out->buttonsShown = buttons;
    const int track = out->trackBarShown ? t : 0;
    // The scroll bar takes what is left: 600 - 60 - 135 = 405 in the example above, so that bar,
    // track bar and buttons add up to the column again. extraB leaves one button height free at
    // the bottom.
    const int scrollHeight = columnHeight - reserved - track - (extraB ? b : 0);
    out->scrollBar = {x + (m - sw) / 2, top, sw, scrollHeight};
    int y = top + scrollHeight;
    // The button rectangles are filled in even when buttonsShown is false. No height was reserved
    // for them then and they fall below the column, so the caller has to hide them by that flag.
    out->zoomIn = {x, y, m, b};
    y += b;
    if (out->trackBarShown) {
        out->trackBar = {x, y, m, t};
        y += t;
    }
    out->zoomOut = {x, y, m, b};
    y += b;
    out->zoomDefault = {x, y, m, b};
}

} // namespace

// Works only from the input and writes only to out, so the divider values the window must remember
// are passed in and handed back. The ruler row of height s runs along the bottom and the control
// column of width m along the right edge; A is the height above the ruler, and the overview takes
// 12 percent of it. A height of 650 with s = 50 gives A = 600 and an overview of 72.
void ComputeFileWindowLayout(const FileWindowLayoutInput& in, FileWindowLayout* out)
{
    *out = FileWindowLayout();
    const int s = RoundAddHalfTruncate(2.94 * in.duy);
    // No narrower than the buttons are drawn: a button wider than its column
    // ran past the window's edge or over what lies beside it.
    const int m = std::max(RoundAddHalfTruncate(2.75 * in.rulerDux), in.buttonWidth);
    const int b = RoundAddHalfTruncate(1.29 * in.rulerDuy);
    const int A = in.height - s;
    const int w = in.width - m;
    const double k = in.scale;
    const int sw = int(std::trunc(in.scrollerWidth * k));
    const int o = int(std::trunc(0.12 * A));
    out->overview = {0, 0, w, o};
    out->overviewHeight = o;
    out->dividerY = in.dividerY;
    out->dividerFraction = in.dividerFraction;
    out->dividerInitialised = in.dividerInitialised;
    int columnHeight = in.height;
    if (in.spectrogramShown) {
        int y;
        // First placement: the percentage, held between 30 and 80, divides the space below the
        // overview. With A = 600, o = 72 and 50 percent, y = 72 + 264 = 336. The fraction is left
        // at 0, which makes the next layout derive it from this row.
        if (!in.dividerInitialised) {
            const int p = std::clamp(in.dividerPercent, 30, 80);
            y = o + int(std::trunc(p * double(A - o) / 100.0));
            out->dividerInitialised = true;
            out->dividerFraction = 0;
        } else {
            double f = in.dividerFraction;
            // A fraction of 0 means "not known yet" and is computed from the row: 336 / 600 =
            // 0.56. Later layouts go the other way, from fraction to row, so the divider keeps its
            // relative place when the window is resized: with A = 900 the row becomes 504.
            if (f == 0) {
                // Taken from the row itself, which therefore stays put (no
                // rounding of y / A x A).
                f = A != 0 ? double(in.dividerY) / A : 0;
                y = in.dividerY;
            } else {
                y = int(std::trunc(f * A));
            }
            out->dividerFraction = f;
        }
        out->dividerY = y;
        const int g = in.dividerHasHost ? RoundAddHalfTruncate(in.dux) : 8;
        out->divider = {0, y, w, g};
        out->mainView = {0, o, w, y - o};
        out->spectrogram = {0, y + g, w, A - y - g};
        // With the spectrogram shown, the main column ends at the divider and a second column
        // covers the part between divider and ruler. Without it the main column runs down the full
        // window height, beside the ruler too, and leaves one button height free at its lower end.
        columnHeight = y;
        LayOutColumn(w, m, y + g, A - y - g, b, int(std::trunc(200 * k)), true, false, k, sw,
                     &out->spectrogramColumn);
    } else {
        out->mainView = {0, o, w, A - o};
    }
    out->ruler = {0, A, w, s};
    LayOutColumn(w, m, 0, columnHeight, b, int(std::trunc(200 * k)), false, !in.spectrogramShown, k, sw,
                 &out->mainColumn);
}

// File window --------------------------------------------------------------------

KRFileWindow::KRFileWindow(platform::View* hostView, const char* path, const LCutListAudio* sound)
    : host(hostView)
{
    static const LCutListAudio kEmpty;
    // A new document has a reference count of 0, and Adopt makes this window its first owner. A
    // null path becomes an empty one, and a null sound becomes the shared empty list.
    document = KREditDocumentPtr::Adopt(new KREditDocument(path ? path : "", sound ? *sound : kEmpty));
    overviewView.overview = true;
}

KRFileWindow::~KRFileWindow()
{
    // Set in Create only once the lookup found the handler, so a window that was never created or
    // never got registered does not unregister itself.
    if (registered)
        UnregisterWindowEventHandler(this);
    FreeMarkerList(&markerItems);
    FreeMarkerList(&pendingMarkerItems);
    overviewView.Detach();
    mainView.Detach();
    spectrogram.Detach();
}

// Until the outer view has a superview, SetVisibleRange still updates the document and the views
// but sends the host no kEventRangeSet.
bool KRFileWindow::IsPlaced() const
{
    const platform::View* v = OuterView();
    return v && v->Superview();
}

// Without a host the event is dropped. Callers count on the host being done when this returns:
// OnMessage passes a pointer into a local string, and OnRulerCursorChanged reads the recording
// flag again right after an event.
void KRFileWindow::Post(int32_t code, int64_t v1, int64_t v2)
{
    if (host)
        SendInterWinMessage(host, code, v1, v2);
}

LSoundTime KRFileWindow::ClampIntoSound(LSoundTime position) const
{
    // The length itself is allowed, so the cursor can stand just behind the last frame.
    return std::clamp<LSoundTime>(position, 0, Length());
}

void KRFileWindow::Create()
{
    // These hosts have to exist before the Attach calls further down, which look for them by the
    // same ids.
    AddPaintControlHost(this, kOverviewControlId);
    AddPaintControlHost(this, kMainViewControlId);
    AddPaintControlHost(this, kSpectrogramId);
    LScrollBar::CreateVertical(this, kMainScrollBarId);
    LScrollBar::CreateVertical(this, kSpectrogramScrollBarId);
    for (int32_t id : {kMainScrollBarId, kSpectrogramScrollBarId})
        LScrollBar::SetRange(view.get(), id, 100);
    LTrackBarFlags flags;
    LTrackBar::CreateVertical(this, kZoomTrackBarId, flags);
    LTrackBar::CreateVertical(this, kSpectrogramTrackBarId, flags);
    for (int32_t id : {kZoomTrackBarId, kSpectrogramTrackBarId})
        LTrackBar::SetRange(view.get(), id, 0, 100);
    static const struct
    {
        int32_t id;
        const char* title;
        const char* tip;
    } kButtons[] = {{kZoomInButtonId, "+", "Vertical Zoom In"},
                    {kZoomOutButtonId, "-", "Vertical Zoom Out"},
                    {kZoomDefaultButtonId, "=", "Default Zoom"},
                    {kSpectrogramZoomInId, "+", "Scalogram Vertical Zoom In"},
                    {kSpectrogramZoomOutId, "-", "Scalogram Vertical Zoom Out"},
                    {kSpectrogramDefaultId, "=", "Scalogram Default Vertical Zoom"}};
    for (const auto& entry : kButtons) {
        auto button = LCocoaButtonImpl::CoolButton(entry.id, this);
        button->title = entry.title;
        button->SetToolTip(entry.tip);
        controls_detail::AddToWindow(this, button.get());
    }
    overviewView.Attach(this, kOverviewControlId);
    mainView.Attach(this, kMainViewControlId);
    spectrogram.Attach(this, kSpectrogramId);

    ruler.owner = this;
    // The left group holds 12 view buttons (13 with beat marks): 2 places of
    // the ruler's own and these; one place on the right for button 89.
    ruler.places[1] = IsShowBeatMarksEnabled() || ruler.beatMarksAvailable ? 11 : 10;
    ruler.places[2] = 1;
    ruler.AttachToParent(this);
    ruler.Create();
    ruler.places[1] = ruler.beatMarksAvailable ? 11 : 10;
    ruler.isOpen = true;
    // The sample rate and length go in before this window is added as a listener, so these first
    // assignments do not come back through OnRulerRangeChanged while the document's view range is
    // still unchecked.
    ruler.range.sampleRate = uint32_t(document->sound.GetRate());
    ruler.SetLength(Length());
    ruler.range.AddListener(this);

    // Registration counts only when the handler can be found afterwards, and is tried up to 40
    // times. If it still fails, the window is set up without it and registered stays false, which
    // the destructor relies on.
    for (int attempt = 0; attempt < 40 && !registered; ++attempt) {
        RegisterWindowEventHandler(this, this);
        registered = FindWindowEventHandler(this) != nullptr;
    }
    KREditDocument& d = *document;
    const LSoundTime length = Length();
    if (restoreView) {
        // The stored range, clamped into the sound, and the cursor inside it.
        if (d.viewStart < 0 || d.viewStart >= length)
            d.viewStart = 0;
        if (d.viewEnd > length || d.viewEnd <= d.viewStart)
            d.viewEnd = length;
        // std::clamp needs a low bound that is not above the high one, and the two corrections
        // before this line provide that. A stored range of 2000 to 1000 in a sound of 4000 becomes
        // 2000 to 4000; for an empty sound both ends and the cursor become 0.
        d.cursor = std::clamp<LSoundTime>(d.cursor, d.viewStart, d.viewEnd);
    } else {
        d.viewStart = 0;
        d.viewEnd = length;
    }
    ruler.range.SetDisplayMode(kDisplayModeTime);
    ruler.axis.zoomAtMouse = SettingSet("Settings", "bZoomToMouse");
    LScrollBar::SetCommand(view.get(), kMainScrollBarId, 23);
    LTrackBar::SetCommand(view.get(), kZoomTrackBarId, 24);
    LScrollBar::SetCommand(view.get(), kSpectrogramScrollBarId, 48);
    LTrackBar::SetCommand(view.get(), kSpectrogramTrackBarId, 47);
    if (auto* bar = controls_detail::Find<platform::View>(view.get(), kZoomTrackBarId))
        bar->SetToolTip("Vertical Zoom Track Bar");
    // The spectrogram and its column start hidden; SetSpectrogramScale shows them on demand.
    ShowControls(this, kSpectrogramTrackBarId, kSpectrogramDefaultId, false);
    ShowControls(this, kSpectrogramId, kSpectrogramId, false);
    // Has to follow the correction of the stored view range, since it copies viewStart, viewEnd
    // and cursor into the ruler and the views.
    SyncWithDocument();
    channelMutes.assign(32, 0);
    // The count records for how many channels the mute flags were set up. Mono gets 0, and
    // IsChannelMuted answers false whenever the count no longer matches the sound, so old flags
    // are not applied to a sound with another channel layout.
    const uint8_t channels = document->sound.GetChannels();
    channelMuteCount = channels >= 2 ? channels : 0;
}

void KRFileWindow::OnDestroy()
{
    // The divider is stored as a percentage of the space below the overview, so it suits a window
    // of any size. With the divider at 336, an overview of 72 and views 264 and 256 high, this
    // gives 264 * 100 / 520 = 50. It is saved only while the spectrogram is shown, because only
    // then does the layout describe a split.
    if (spectrogramShown) {
        const int32_t top = lastLayout.mainView.y;
        const int32_t room = lastLayout.mainView.h + lastLayout.spectrogram.h;
        if (room > 0)
            WriteSettingInt("FileWindow", "TFFTDividerYPercent", (dividerY - top) * 100 / room);
    }
    // The range must not call back into a window that is going away.
    ruler.range.listeners.clear();
}

bool KRFileWindow::IsChannelMuted(uint8_t channel) const
{
    const uint8_t channels = document->sound.GetChannels();
    // Checks the channel against the sound, the count the flags were made for and the size of the
    // flag vector before indexing it. Whatever does not fit counts as not muted.
    if (channels < 2 || channelMuteCount != channels || channel >= channels || channelMutes.size() < channels)
        return false;
    return channelMutes[channel] != 0;
}

void KRFileWindow::OnCommand(int command, int extra)
{
    switch (command) {
    case 162:
        // The bookmark menu's Delete: the host deletes the bookmark at the
        // exact position of the flag the menu was opened on.
        if (const BookmarkList* list = mainView.Bookmarks();
            list && mainView.menuBookmark >= 0 && size_t(mainView.menuBookmark) < list->size())
            Post(83, GetBookmarkPosition(list, mainView.menuBookmark), 0);
        return;
    case 163:
        SendCommandToOwner(view.get(), 8003);
        return;
    case 192:
        // lastItem is whatever message 127 delivered last, so that message has to come before the
        // commands that use it.
        Post(126, lastItem, 0);
        return;
    case 193:
        Post(128, lastItem, 0);
        return;
    case 194:
        // Stored before the event goes out, so a host that reads the setting while handling 131
        // already finds it off.
        WriteSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", "0");
        Post(131, lastItem, 0);
        return;
    // Taken and ignored: returning here keeps the command from reaching the base class.
    case 195:
        return;
    case 196:
        Post(180, 0, 0);
        return;
    case 197:
        Post(181, 0, 0);
        return;
    case 810:
        mainView.Redraw();
        Post(810, 0, 0);
        return;
    case 815:
        Post(815, 0, 0);
        return;
    case 905:
        mainView.Redraw();
        return;
    default:
        // The first handler that accepts the command ends the search. The speech handler is asked
        // only when the view-state handler declined, and the base class only when both did.
        if (HandleViewStateCommand(command) || HandleSpeechCommand(command))
            return;
        LEmbeddedWindow::OnCommand(command, extra);
    }
}

void KRFileWindow::OnLayout(int, int, int w, int h)
{
    FileWindowLayoutInput in;
    in.width = w;
    in.height = h;
    in.dux = charWidthPixels;
    in.duy = charHeightPixels;
    in.rulerDux = ruler.charWidthPixels;
    in.rulerDuy = ruler.charHeightPixels;
    in.scale = view ? GetBackingScaleFactor(view.get()) : 1.0;
    in.scrollerWidth = int(platform::ScrollView::kScrollerWidth);
    in.spectrogramShown = spectrogramShown;
    // The three divider values make a round trip: they go into the computation here and are copied
    // back after it, so each layout starts from the state the previous one left.
    in.dividerY = dividerY;
    in.dividerFraction = dividerFraction;
    in.dividerInitialised = dividerInitialised;
    in.dividerPercent = ReadSettingInt("FileWindow", "TFFTDividerYPercent", 50);
    // The widest of the three main buttons sets the least width of the control column. Native
    // widths are scaled to pixels and rounded up, so 21.3 at a scale of 2 counts as 43 and no
    // button ends up wider than its column.
    if (view)
        for (int32_t id : {kZoomInButtonId, kZoomOutButtonId, kZoomDefaultButtonId})
            if (platform::View* button = LControl::Find(view.get(), id))
                in.buttonWidth = std::max(in.buttonWidth, int(std::ceil(platform::NativeWidth(button) * in.scale)));
    FileWindowLayout& out = lastLayout;
    ComputeFileWindowLayout(in, &out);
    overviewHeight = out.overviewHeight;
    dividerY = out.dividerY;
    dividerFraction = out.dividerFraction;
    dividerInitialised = out.dividerInitialised;
    auto place = [this](int32_t id, const FileWindowRect& r) { MoveControl(this, id, r.x, r.y, r.w, r.h); };
    place(kOverviewControlId, out.overview);
    place(kMainViewControlId, out.mainView);
    if (spectrogramShown)
        place(kSpectrogramId, out.spectrogram);
    ruler.SetRect(out.ruler.x, out.ruler.y, out.ruler.w, out.ruler.h);
    place(kMainScrollBarId, out.mainColumn.scrollBar);
    place(kZoomInButtonId, out.mainColumn.zoomIn);
    place(kZoomTrackBarId, out.mainColumn.trackBar);
    place(kZoomOutButtonId, out.mainColumn.zoomOut);
    place(kZoomDefaultButtonId, out.mainColumn.zoomDefault);
    ShowControls(this, kZoomTrackBarId, kZoomTrackBarId, out.mainColumn.trackBarShown);
    for (int32_t id : {kZoomInButtonId, kZoomOutButtonId, kZoomDefaultButtonId})
        ShowControls(this, id, id, out.mainColumn.buttonsShown);
    if (spectrogramShown) {
        const FileWindowColumn& c = out.spectrogramColumn;
        place(kSpectrogramScrollBarId, c.scrollBar);
        place(kSpectrogramZoomInId, c.zoomIn);
        place(kSpectrogramTrackBarId, c.trackBar);
        place(kSpectrogramZoomOutId, c.zoomOut);
        place(kSpectrogramDefaultId, c.zoomDefault);
        ShowControls(this, kSpectrogramTrackBarId, kSpectrogramTrackBarId, c.trackBarShown);
        for (int32_t id : {kSpectrogramZoomInId, kSpectrogramZoomOutId, kSpectrogramDefaultId})
            ShowControls(this, id, id, c.buttonsShown);
    }
    // The views take their sizes only now that MoveControl has given their controls new frames.
    // Taken earlier, column conversions would still use the old widths.
    for (KRWaveformView* v : {&overviewView, &mainView}) {
        v->UpdateSizeFromView();
        v->OnSize();
    }
    spectrogram.UpdateSizeFromView();
}

void KRFileWindow::RefreshBookmarks()
{
    const int32_t rate = document->sound.GetRate();
    for (KRWaveformView* v : {&mainView, &overviewView}) {
        v->ShowBookmarks(document->bookmarks, rate);
        v->Redraw();
    }
}

void KRFileWindow::SyncWithDocument()
{
    // Copies the document outwards and sends no event itself. Code that replaces audio in the
    // document has to call it, as both drawing steps do, since the lengths, ranges and sounds held
    // by the views are otherwise out of date.
    KREditDocument& d = *document;
    const LSoundTime length = Length();
    RefreshBookmarks();
    mainView.ReadViewSettings();
    overviewView.ReadViewSettings();
    mainView.SetSound(d.sound, d.channelEditMode == 2 ? 2 : mainView.channelDisplayMode);
    overviewView.SetSound(d.sound, overviewView.channelDisplayMode);
    // The view range may lie beyond a sound that became shorter. With a length of 4000, a view of
    // 3000 to 8000 becomes 3000 to 4000, and one of 5000 to 8000 becomes the whole sound, because
    // its start is outside too. An end of 0 stands for a range not set yet.
    if (d.viewEnd > length || d.viewEnd == 0)
        d.viewEnd = length;
    if (d.viewStart > length)
        d.viewStart = 0;
    if (length == 0 && spectrogramShown)
        spectrogramShown = false;
    spectrogram.SetSound(d.sound, spectrogramShown);
    spectrogram.selection = {d.selectionStart, d.selectionEnd, d.lowFrequency, d.highFrequency,
                             d.spectralSelection};
    // The range fields are written directly, without the Notify calls that SetVisibleRange and
    // SetCursorPosition use, because the document is already the source of these values.
    ruler.range.sampleRate = uint32_t(d.sound.GetRate());
    ruler.range.max = length;
    ruler.range.start = d.viewStart;
    ruler.range.end = d.viewEnd;
    ruler.range.cursor = std::clamp<LSoundTime>(d.cursor, 0, length);
    const SelectionRange selection{d.selectionStart, d.selectionEnd, d.lowFrequency, d.highFrequency,
                                   d.spectralSelection};
    overviewView.SetSelection(selection);
    // The overview spans the whole sound at all times; the part seen in the main view is marked on
    // it by SetOverviewWindow.
    overviewView.SetViewRange(d.cursor, 0, length, true);
    overviewView.SetOverviewWindow(d.viewStart, d.viewEnd);
    mainView.SetSelection(selection);
    mainView.SetViewRange(d.cursor, d.viewStart, d.viewEnd - d.viewStart, true);
    spectrogram.SetVisibleRange(d.viewStart, d.viewEnd - d.viewStart);
    spectrogram.cursor = d.cursor;
    ruler.UpdateViewButtons();
}

void KRFileWindow::SetCountdownText(int32_t n)
{
    mainView.countdownText = std::to_string(n);
    mainView.countdownShown = true;
    mainView.Redraw();
}

void KRFileWindow::SetChannelEditMode(int32_t mode)
{
    KREditDocument& d = *document;
    // Repeating the present mode has no effect: no event, no redraw.
    if (d.channelEditMode == mode)
        return;
    // Leaving separate editing takes its view with it.
    if (d.channelEditMode == 2 && separateChannelView) {
        separateChannelView = false;
        mainView.Redraw();
        Post(kEventDisplayChanged, 0, 0);
    }
    // Set before the event, so the host finds the new mode in the document when it handles it.
    // Separate editing (mode 2) and sample editing exclude each other, so the latter is ended
    // here.
    d.channelEditMode = mode;
    Post(kEventViewChanged, int64_t(intptr_t(this)), 0);
    if (mode == 2 && sampleEditMode)
        LeaveSampleEditMode();
    // The main view takes its lanes from the document.
    mainView.channelDisplayMode = mode;
    SyncWithDocument();
}

void KRFileWindow::SetSpectrogramScale(int32_t scale)
{
    // Reads the member, not the parameter, so spectrogramScale has to be assigned before each
    // call.
    auto storeScale = [this] {
        spectrogramZoom.logarithmic = spectrogramScale != 0;
        WriteSettingString(kSettingsCurrentUser, "FileWindow", "TFFTLogScale", spectrogramScale ? "1" : "0");
    };
    if (spectrogramShown && spectrogramScale != scale) {
        // Shown in the other scale: only the scale changes.
        spectrogramScale = scale;
        storeScale();
        spectrogram.Wake();
        Post(kEventViewChanged, int64_t(intptr_t(this)), 0);
    } else {
        // The shown scale again hides the panel; hidden, it shows in that scale.
        spectrogramShown = !spectrogramShown && Length() > 0;
        spectrogramScale = scale;
        ShowControls(this, kSpectrogramId, kSpectrogramDefaultId, spectrogramShown);
        spectrogram.SetShown(spectrogramShown);
        if (spectrogramShown)
            storeScale();
        Post(kEventViewChanged, int64_t(intptr_t(this)), 0);
        // Showing or hiding the panel changes the split of the window, so the layout is run at
        // once for the present size instead of waiting for a resize.
        if (view) {
            const platform::Rect b = view->Bounds();
            OnLayout(0, 0, int(b.width), int(b.height));
        }
    }
    // A band selection needs the panel: it becomes the time selection it covers.
    const KREditDocument& d = *document;
    if (d.spectralSelection)
        SetSelection(SelectionRange{d.selectionStart, d.selectionEnd, 0, 0, 0}, kSourceOther);
    ruler.UpdateViewButtons();
}

void KRFileWindow::ZoomToSelection()
{
    const KREditDocument& d = *document;
    const SelectionRange s{d.selectionStart, d.selectionEnd, d.lowFrequency, d.highFrequency,
                           d.spectralSelection};
    if (s.IsEffective())
        SetVisibleRange(std::min(s.start, s.end), std::max(s.start, s.end), kSourceOther, true);
}

void KRFileWindow::RedrawBackgroundStrip(LSoundTime from, LSoundTime to)
{
    if (!view)
        return;
    // Columns and heights are in pixels, the view's bounds in its own units, hence the division by
    // scale. The strip is 5 pixels wider on each side: a cursor at column 100 at scale 2 covers
    // pixels 95 to 105 and invalidates 47.5 with a width of 5. It is cut to the view, and nothing
    // is redrawn when it lies outside.
    const int32_t a = mainView.SampleToColumn(from) - 5;
    const int32_t b = mainView.SampleToColumn(to) + 5;
    const int32_t top = mainView.height > 0 ? overviewHeight : 0;
    platform::Rect bounds = view->Bounds();
    const double scale = GetBackingScaleFactor(view.get());
    const int32_t left = std::max(a, 0);
    const int32_t right = std::min(b, int32_t(bounds.width * scale));
    if (right > left)
        view->SetNeedsDisplayInRect(
            platform::Rect{left / scale, top / scale, (right - left) / scale, mainView.height / scale});
}

// Cursor, selection, visible range --------------------------------------------------

void KRFileWindow::SetCursorPosition(LSoundTime position, int source)
{
    KREditDocument& d = *document;
    // Also ends feedback: when a view reports back the position it was just given, the second call
    // stops here.
    if (d.cursor == position)
        return;
    d.cursor = position;
    // Without an effective selection, the selection start and end follow the cursor as an empty
    // selection. An effective one is left alone.
    if (!d.IsSelectionEffective()) {
        d.selectionStart = d.selectionEnd = position;
    }
    overviewView.SetViewRange(position, overviewView.visibleStart, overviewView.visibleLength, true);
    if (source != kSourceMainView)
        mainView.SetViewRange(position, mainView.visibleStart, mainView.visibleLength, true);
    if (source != kSourceSpectrogram) {
        // Both strips are needed: the one at the old position removes the old line and the one at
        // the new position draws the new one. The old strip has to be invalidated before the
        // member is overwritten.
        spectrogram.InvalidateCursorStrip(spectrogram.cursor);
        spectrogram.cursor = position;
        spectrogram.InvalidateCursorStrip(position);
    }
    if (source != kSourceRuler) {
        ruler.range.cursor =
            std::clamp<LSoundTime>(position, ruler.range.min, std::max(ruler.range.min, ruler.range.max));
        ruler.range.NotifyCursorIfChanged(this);
    }
    // kSourceOther marks a change made by code rather than by one of the views, and the host gets
    // no event for it.
    if (source != kSourceOther)
        Post(kEventCursorChanged, 0, position);
    RedrawBackgroundStrip(position, position);
}

void KRFileWindow::SetSelection(const SelectionRange& selection, int source)
{
    KREditDocument& d = *document;
    d.selectionStart = selection.start;
    d.selectionEnd = selection.end;
    d.lowFrequency = selection.lowFrequency;
    d.highFrequency = selection.highFrequency;
    d.spectralSelection = selection.spectral;
    // The view that made the selection already shows it and is passed over; the other waveform
    // view gets it. The document is written first, so it holds the new selection whatever the
    // views do with it.
    if (source == kSourceOverview) {
        mainView.SetSelection(selection);
    } else {
        overviewView.SetSelection(selection);
        if (source != kSourceMainView)
            mainView.SetSelection(selection);
    }
    if (source != kSourceSpectrogram) {
        spectrogram.selection = selection;
        spectrogram.Redraw();
    }
    LTimeAxisControl& axis = ruler.axis;
    // The ruler shows only the time part. A selection that is not effective is stored there as 0
    // to 0, not at its position, so an empty selection at 500 gives 0 and 0. OnRulerCursorChanged
    // tests for equal ends to see that the ruler has none.
    if (axis.selectionStart != selection.start || axis.selectionEnd != selection.end) {
        if (!selection.IsEffective())
            axis.selectionStart = axis.selectionEnd = 0;
        else
            axis.SetSelection(selection.start, selection.end);
        axis.Redraw();
    }
    RedrawBackgroundStrip(selection.start, selection.end);
    // Unlike the cursor and range events, this one is sent for every source, kSourceOther
    // included.
    Post(kEventSelectionSet, 0, 0);
}

// Shifts a range back into the sound, keeping its length where it fits, and stores it in the
// document. With a length of 1000, -200 to 300 becomes 0 to 500, 800 to 1300 becomes 500 to 1000,
// and -200 to 1300 becomes 0 to 1000. The answer says whether the values were changed; if so, the
// callers update the originating view too, since it still shows the range it asked for.
bool KRFileWindow::NormaliseVisibleRange(LSoundTime& start, LSoundTime& end, bool)
{
    const LSoundTime T = Length();
    const LSoundTime inStart = start, inEnd = end;
    if (start < 0) {
        end = end - start;
        if (end <= 0)
            end = 1;
        start = 0;
    }
    if (end > T) {
        if (start < T)
            start = std::max<LSoundTime>(start - (end - T), 0);
        else
            start = T - 1;
        end = T;
    }
    if (end == start)
        return false;
    document->viewStart = start;
    document->viewEnd = end;
    // Single samples can be edited only while each has at least 4 pixels. In a view 1200 pixels
    // wide that allows 300 frames; zooming out further ends the mode.
    if (sampleEditMode && end - start > MainViewWidth() / 4)
        LeaveSampleEditMode();
    return start != inStart || end != inEnd;
}

void KRFileWindow::SetVisibleRange(LSoundTime start, LSoundTime end, int source, bool snap)
{
    const bool adjusted = NormaliseVisibleRange(start, end, snap);
    const LSoundTime length = end - start;
    const LSoundTime cursor = document->cursor;
    if (source != kSourceOverview || adjusted)
        overviewView.SetOverviewWindow(start, end);
    if (source != kSourceMainView || adjusted)
        mainView.SetViewRange(cursor, start, length, true);
    // The order of the condition matters: SetVisibleRange is not called for a range the
    // spectrogram itself reported, unless it was adjusted, and the panel is woken only when that
    // call answers true.
    if ((source != kSourceSpectrogram || adjusted) && spectrogram.SetVisibleRange(start, length))
        spectrogram.Wake();
    if (source != kSourceRuler || adjusted) {
        ruler.range.start = start;
        ruler.range.end = end;
        // If the ruler reports the new range back, OnRulerRangeChanged arrives with kSourceRuler
        // and a range that is already normalised, so the ruler is not notified a second time.
        ruler.range.NotifyRangeAndCursorIfChanged();
    }
    if (source != kSourceOther && IsPlaced())
        Post(kEventRangeSet, int64_t(intptr_t(this)), 0);
    RedrawBackgroundStrip(start, end);
}

void KRFileWindow::ScrollToPosition(LSoundTime cursor, LSoundTime start, LSoundTime end, int source,
                                    bool snap)
{
    const bool adjusted = NormaliseVisibleRange(start, end, snap);
    const LSoundTime length = end - start;
    // Scrolling from the overview moves the view only: the cursor argument is ignored, the
    // document's cursor and selection stay, and no event goes out. For the other sources cursor
    // and range change together.
    if (source == kSourceOverview) {
        overviewView.SetOverviewWindow(start, end);
        mainView.SetViewRange(mainView.cursor, start, length, true);
        if (spectrogram.SetVisibleRange(start, length))
            spectrogram.Wake();
        ruler.range.start = start;
        ruler.range.end = end;
        ruler.range.NotifyRangeAndCursorIfChanged();
        return;
    }
    KREditDocument& d = *document;
    // The old position is kept so that the strip redrawn at the end covers everything from the old
    // cursor to the new one, whichever comes first.
    const LSoundTime old = d.cursor;
    d.cursor = cursor;
    if (!d.IsSelectionEffective())
        d.selectionStart = d.selectionEnd = cursor;
    overviewView.SetViewRange(cursor, overviewView.visibleStart, overviewView.visibleLength, true);
    overviewView.SetOverviewWindow(start, end);
    if (source != kSourceMainView || adjusted)
        mainView.SetViewRange(cursor, start, length, true);
    if ((source != kSourceSpectrogram || adjusted) && spectrogram.SetVisibleRange(start, length))
        spectrogram.Wake();
    if (source != kSourceRuler || adjusted)
        ruler.range.SetRangeAndCursor(cursor, start, end, this);
    RedrawBackgroundStrip(std::min(old, cursor), std::max(old, cursor));
    if (source != kSourceOther)
        Post(kEventCursorChanged, 0, cursor);
}

// Scrolls by the least amount that brings the position into view and also moves the cursor there.
// With a view of 1000 to 2000, position 2500 gives 1500 to 2500, position 400 gives 400 to 1400,
// and 1700 leaves the range alone.
void KRFileWindow::EnsureVisible(LSoundTime position)
{
    position = ClampIntoSound(position);
    const KREditDocument& d = *document;
    const LSoundTime L = d.viewEnd - d.viewStart;
    LSoundTime start = d.viewStart;
    if (position > d.viewEnd)
        start = position - L;
    else if (position < d.viewStart)
        start = position;
    ScrollToPosition(position, start, start + L, kSourceOther, false);
}

void KRFileWindow::MoveCursor(LSoundTime position)
{
    EnsureVisible(position);
    KREditDocument& d = *document;
    d.cursor = ClampIntoSound(position);
    if (!d.IsSelectionEffective())
        d.selectionStart = d.selectionEnd = d.cursor;
    mainView.Redraw();
}

void KRFileWindow::CentreOnPosition(LSoundTime position)
{
    const LSoundTime L = document->viewEnd - document->viewStart;
    const LSoundTime p = ClampIntoSound(position);
    // Written as start plus L so that an odd length is not lost in the halving: with L = 1001 and
    // p = 5000 the range is 4500 to 5501. As kSourceOverview it leaves the cursor where it is.
    ScrollToPosition(p, p - L / 2, p - L / 2 + L, kSourceOverview, false);
}

// Keeps the position at the same relative place in the view; a factor below 1 zooms in. With a
// view of 1000 to 5000, position 2000 and factor 0.5, the new length is 2000, f is 0.25, and the
// range becomes 1500 to 3500. A negative position means the middle of the view. The requested
// length is never below 100 frames.
void KRFileWindow::ZoomAroundPosition(LSoundTime position, float factor)
{
    const LSoundTime start = document->viewStart;
    const LSoundTime L = document->viewEnd - start;
    const LSoundTime n = std::max<LSoundTime>(LSoundTime(std::trunc(double(factor) * double(L))), 100);
    const LSoundTime c = position < 0 ? start + L / 2 : position;
    const double f = position < 0 || L == 0 ? 0.5 : double(c - start) / double(L);
    const LSoundTime newStart = std::max<LSoundTime>(c - LSoundTime(std::trunc(f * double(n))), 0);
    SetVisibleRange(newStart, newStart + n, kSourceOther, true);
}

// Sample edit mode -------------------------------------------------------------------

void KRFileWindow::ToggleSampleEditMode()
{
    if (sampleEditMode) {
        LeaveSampleEditMode();
        return;
    }
    const LSoundTime visible = document->viewEnd - document->viewStart;
    if (visible > MainViewWidth() / 4) {
        LMessageBox box(
            view.get(),
            "You are not zoomed in close enough to edit individual samples. Would you like Klangor to "
            "zoom in to the required level now?",
            "More detailed zoom required");
        std::strcpy(box.button1, "Zoom In");
        std::strcpy(box.button2, "Cancel");
        if (box.Show() != 1) {
            // Sent although the mode never began, so that the host learns that its request was
            // turned down.
            Post(kEventSampleEditEnded, 0, 0);
            RecordUsageChoice("SmplEdZmIn", 1);
            return;
        }
        RecordUsageChoice("SmplEdZmIn", 0);
        // Comes before the mode is switched on, so the range change runs while
        // NormaliseVisibleRange has no sample editing to end.
        ZoomToSampleEditLevel();
    }
    sampleEditMode = true;
    mainView.sampleEditCopy = true;
    Post(kEventSampleEditEntered, 0, 0);
    IncrementUsageCounter("SmpEdMdStr");
}

void KRFileWindow::LeaveSampleEditMode()
{
    sampleEditMode = false;
    mainView.sampleEditCopy = false;
    Post(kEventSampleEditEnded, 0, 0);
    IncrementUsageCounter("SmpEdMdStp");
}

void KRFileWindow::ZoomToSampleEditLevel()
{
    const int32_t W = MainViewWidth();
    if (document->viewEnd - document->viewStart > W / 4) {
        const LSoundTime c = document->cursor;
        // Two eighths of the width are exactly the quarter that sample editing allows: 1200 pixels
        // give 150 frames on each side of the cursor. Near the start of the sound the range is
        // shifted, not shortened: with the cursor at 10, -140 to 160 becomes 0 to 300.
        SetVisibleRange(c - W / 8, c + W / 8, kSourceOther, false);
    }
}

// Ruler ---------------------------------------------------------------------------------

void KRFileWindow::OnRulerRangeChanged()
{
    SetVisibleRange(ruler.range.start, ruler.range.end, kSourceRuler, true);
}

void KRFileWindow::OnRulerSelectionChanged()
{
    SetSelection(SelectionRange{ruler.axis.selectionStart, ruler.axis.selectionEnd, 0, 0, 0}, kSourceOther);
}

// Only the document follows the start of the drag; views and host are told by SetSelection when
// OnRulerSelectionChanged arrives. The ruler knows no frequencies, so a band selection is turned
// into a plain time selection.
void KRFileWindow::OnSelectionStartDragging()
{
    KREditDocument& d = *document;
    d.selectionStart = ruler.axis.selectionStart;
    d.selectionEnd = ruler.axis.selectionEnd;
    d.lowFrequency = d.highFrequency = 0;
    d.spectralSelection = 0;
}

void KRFileWindow::OnCursorMarkerPressed()
{
    Post(kEventMarkerPressed, 0, document->cursor);
}

void KRFileWindow::OnRulerCursorChanged()
{
    const LSoundTime p = ruler.range.cursor;
    const KREditDocument& d = *document;
    const bool effective = d.IsSelectionEffective();
    // Both ends count as inside: with a selection of 1000 to 2000, a cursor at 2000 takes this
    // branch and one at 2001 the other. During playback with recording the move is ignored here,
    // and the host gets neither the before nor the after event.
    if (!effective || (d.selectionStart <= p && p <= d.selectionEnd)) {
        if (playing && recording)
            return;
        Post(kEventBeforeRulerCursor, 0, ClampIntoSound(p));
        SetCursorPosition(p, kSourceRuler);
    } else {
        if (recording) {
            Post(kEventRecordingCursor, 0, 0);
            // The host may have stopped the recording while it handled the event.
            if (recording)
                return;
        }
        Post(kEventBeforeRulerCursor, 0, ClampIntoSound(p));
        Post(kEventCursorLeftSelection, 0, 0);
        SetCursorPosition(p, kSourceRuler);
        // When the ruler no longer has a selection, the document's selection is collapsed onto the
        // new cursor so that the two agree.
        if (ruler.axis.selectionStart == ruler.axis.selectionEnd)
            SetSelection(SelectionRange{p, p, 0, 0, 0}, kSourceRuler);
    }
    Post(kEventAfterRulerCursor, 0, ClampIntoSound(p));
    cursorPlaced = false;
}

// Messages ------------------------------------------------------------------------------

void KRFileWindow::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    KREditDocument& d = *document;
    // What p1 and p2 hold depends on the message: plain values, positions, or pointers cast to
    // integers. Pointers are tested for null and read only during the call.
    switch (id) {
    case 4:
    case 6:
        EnsureVisible(p2);
        break;
    case 11: {
        const auto* from = reinterpret_cast<const LSoundTime*>(p1);
        const auto* to = reinterpret_cast<const LSoundTime*>(p2);
        if (from && to) {
            for (KRWaveformView* v : {&overviewView, &mainView}) {
                // One column more on each side is redrawn, to cover the marker's edges: columns
                // 100 to 110 invalidate 99 to 111, which is 13 wide.
                const int32_t a = v->SampleToColumn(std::min(*from, *to));
                const int32_t b = v->SampleToColumn(std::max(*from, *to));
                v->InvalidateRect(a - 1, 0, b - a + 3, v->height);
            }
        }
        // The name lives in this buffer only while the host handles the event.
        std::string name = d.path;
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
        Post(kEventMarkerMoved, 0, int64_t(intptr_t(name.c_str())));
        d.modified = 1;
        d.projectModified = 1;
        Post(kEventDocumentModified, int64_t(intptr_t(this)), 0);
        break;
    }
    case 16:
        SetSelection(mainView.selection, kSourceMainView);
        break;
    case 19:
        Post(223, p1, p2);
        break;
    case 27:
        Post(27, p1, p2);
        break;
    case 28:
        Post(28, 0, 0);
        break;
    case 29:
        Post(kEventCursorLeftSelection, 0, 0);
        break;
    case 31:
        Post(73, int64_t(intptr_t(view.get())), 0);
        break;
    case 42:
        Post(42, 0, 0);
        break;
    case 44:
        Post(104, 0, 0);
        break;
    case 45:
        Post(105, 0, 0);
        break;
    case 49:
        Post(49, p1, 0);
        break;
    case 65:
    case 66:
        Post(id, 0, 0);
        break;
    case 101:
        // Stored first, because event 78 carries only the window; the host can take the position
        // from there.
        clampedPosition = ClampIntoSound(p2);
        Post(78, int64_t(intptr_t(this)), 0);
        break;
    case 102: {
        const LSoundTime start = d.IsSelectionEffective() ? d.selectionStart : 0;
        // The event goes out only when there is something to process: the effective selection, or
        // else the whole sound. An empty sound gives 0 > 0 and no event.
        if (d.GetProcessEnd() > start)
            Post(224, 0, 0);
        break;
    }
    case 126:
        Post(126, p1, 0);
        break;
    case 148:
        if (!channelInversionIgnored)
            Post(148, int64_t(intptr_t(this)), 0);
        break;
    case 149:
        Post(148, 0, 0);
        break;
    case 21:
    case 25: {
        const LSoundTime position = ClampIntoSound(id == 21 ? mainView.cursor : p2);
        // The range is passed unchanged, so the main view, as the source, is updated only if the
        // range had to be adjusted.
        ScrollToPosition(position, d.viewStart, d.viewEnd, kSourceMainView, true);
        break;
    }
    case 22:
        CentreOnPosition(overviewView.cursor);
        break;
    case 35:
        CentreOnPosition(p2);
        break;
    case 30:
        // Messages 30 and 37 each move one edge of the overview's window and keep the other; 70
        // takes both edges as they stand.
        SetVisibleRange(p2, overviewView.overviewEnd, kSourceOverview, true);
        break;
    case 37:
        SetVisibleRange(overviewView.overviewStart, p2, kSourceOverview, true);
        break;
    case 70:
        SetVisibleRange(overviewView.overviewStart, overviewView.overviewEnd, kSourceOverview, true);
        break;
    case 32:
        Post(kEventBeforeRulerCursor, 0, ClampIntoSound(p2));
        break;
    case 33:
        Post(kEventAfterRulerCursor, 0, ClampIntoSound(p2));
        cursorPlaced = true;
        break;
    case 36:
        SetSelection(overviewView.selection, kSourceOverview);
        break;
    case 38:
        if (const auto* stretch = reinterpret_cast<const DrawnStretch*>(p1))
            ApplyDrawnStretch(*stretch);
        break;
    case 39:
        CommitDrawing();
        break;
    case 40:
        // An empty range in inverted form: the first stretch replaces both ends through min and
        // max, and CommitDrawing finds low above high when nothing was drawn.
        editLow = INT64_MAX;
        editHigh = -1;
        Post(kEventDrawingStarts, 0, 0);
        break;
    case 41:
        UpdateAmplitudeScrollBar(false);
        Post(kEventAmplitudeZoom, 0, 0);
        break;
    case 43: {
        const auto* factor = reinterpret_cast<const float*>(p1);
        const auto* position = reinterpret_cast<const LSoundTime*>(p2);
        // The message carries a magnification, while ZoomAroundPosition scales the visible length,
        // hence the reciprocal: 2 becomes 0.5. The test against 0 guards the division.
        if (factor && *factor != 0 && position)
            ZoomAroundPosition(*position, 1.0f / *factor);
        break;
    }
    case 46:
        // Set here because SetSelection does not touch the cursor.
        d.cursor = spectrogram.cursor;
        SetSelection(spectrogram.selection, kSourceSpectrogram);
        break;
    case 47:
        if (const auto* frames = reinterpret_cast<const int64_t*>(p1))
            SetVisibleRange(d.viewStart + *frames, d.viewEnd + *frames, kSourceOther, true);
        break;
    case 127:
        lastItem = p1;
        break;
    default:
        break;
    }
}

// Sample drawing ------------------------------------------------------------------------

void KRFileWindow::ApplyDrawnStretch(const DrawnStretch& stretch)
{
    const LSoundTime f = stretch.first == INT64_MAX ? 0 : stretch.first;
    const LSoundTime l = stretch.last == -1 ? 0 : stretch.last;
    // Each stretch widens the range that CommitDrawing will later write as one piece.
    editLow = std::min(editLow, f);
    editHigh = std::max(editHigh, l);
    EditSamplesOperation operation(stretch, f);
    operation.sound = &document->sound;
    operation.selectionStart = f;
    // last is the last drawn frame, while a selection ends behind its last frame: frames 10 to 14
    // become 10 to 15, five frames.
    operation.selectionEnd = l + 1;
    if (operation.ApplyToSelection(nullptr) == kEffectDone)
        SyncWithDocument();
}

// Each drag step left its own small cache file in the edit list. This reads the whole drawn range
// back, writes it to one cache file and puts that in place of the pieces. Stretches 100 to 109 and
// 105 to 120 are merged as the 21 frames from 100 to 120.
void KRFileWindow::CommitDrawing()
{
    if (editLow <= editHigh) {
        LCutListAudio& sound = document->sound;
        LSoundSource stream;
        CreateCutListSource(stream, sound);
        const bool haveStream = !stream.IsEmpty() && stream->GetStatus() == kStreamOk;
        const int32_t rate = haveStream ? stream->GetRate() : 44100;
        const uint8_t channels = haveStream ? stream->GetChannels() : 1;
        LCutListAudio merged;
        bool ok = false;
        {
            LSoundSink sink;
            CreateAudioCacheSink(sink, &merged, rate, channels);
            if (!sink.IsEmpty()) {
                if (haveStream)
                    stream->Seek(editLow);
                std::vector<float> block(size_t(kSampleReadFrames) * channels, 0.0f);
                // Goes block by block, so memory use does not grow with the length of the drawing;
                // the last block is just the rest.
                for (LSoundTime left = editHigh - editLow + 1; left > 0;) {
                    const LSoundTime n = std::min(left, kSampleReadFrames);
                    if (haveStream)
                        stream->Read(block.data(), n);
                    sink->Write(block.data(), n);
                    left -= n;
                }
                ok = true;
            }
        }
        // A sink that failed leaves the drawn pieces in place.
        if (ok && merged.GetLength() == editHigh - editLow + 1) {
            // Deletion and insertion cover the same number of frames, checked just before, so
            // everything behind the drawing keeps its position.
            sound.DeleteRange(editLow, editHigh + 1);
            sound.Insert(editLow, merged);
            SyncWithDocument();
        }
    }
    // Sent even when nothing was drawn or the merge was not used, so each start event can be
    // matched by an end.
    Post(kEventDrawingCommitted, 0, 0);
}

bool KRFileWindow::HasEnoughDiskSpace(const char* folder, const char* message)
{
    if (!view)
        return true;
    const LCutListAudio& sound = document->sound;
    // The leading :: picks the free function; without it the name would find this member. The
    // length and channel count of the sound are what the needed space is judged by, and the
    // callback shows the message over this window.
    return ::HasEnoughDiskSpace(
        folder, sound.GetLength(), sound.GetChannels(),
        [this](const char* title, const char* text) {
            LMessageBox box(view.get(), text, title);
            box.style = 0;
            box.Show();
        },
        message);
}
