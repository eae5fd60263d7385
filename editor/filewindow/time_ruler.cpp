/*
 * Keeps a time axis, a scroll bar, a zoom slider and zoom buttons in step with one visible range
 * of samples, and adds a row of view buttons for the file window. Commands from the controls
 * change the range; after that UpdateZoomState decides which controls are enabled, and Sync writes
 * the page, position and slider value back. The file window's ruler derives its button states from
 * the stored settings, its owner and the document, and pushes them only when they differ from the
 * last ones shown. Create must run before a layout, which moves the controls that Create adds.
 */
#include "editor/filewindow/time_ruler.h"

#include "core/formats/rounding.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/controls.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// On: present and not starting with '0'.
bool SettingPresentOn(const char* name)
{
    // A missing or empty setting counts as off here; settings that are on by default are tested
    // for '0' directly instead.
    const std::string v = SettingText("Settings", name);
    return !v.empty() && v[0] != '0';
}

void Store(const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", name, value);
}

bool SettingStored(const char* name)
{
    char value[kSettingTextSize];
    // The default is a text no setting is expected to hold, so getting it back means the name is
    // not stored. A setting stored as empty text still counts as stored.
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "\x01", value);
    return !(value[0] == 1 && value[1] == 0);
}

} // namespace

// Bar positions have 32 bits, so a longer span is scaled onto 0 to 2147483647. With a span of
// 4294967294 one bar step is two samples, and an offset of 1000 becomes 500. The product can
// exceed 64 bits, hence the 128-bit step.
int32_t RulerScrollBinding::ToBar(int64_t v) const
{
    if (!scaled)
        return int32_t(v);
    return int32_t(__int128(v) * 2147483647 / span);
}

// Unlike ToBar, which takes an offset or a length, this gives an absolute position with min added;
// a caller that wants a length takes min off again. When scaled, the division truncates, so a
// round trip can land a little lower.
int64_t RulerScrollBinding::FromBar(int32_t p) const
{
    if (!scaled)
        return int64_t(p) + min;
    return int64_t(__int128(p) * span / 2147483647) + min;
}

// Maps the visible length to the slider on a logarithmic scale, so that each step changes short
// and long views to a useful degree. The whole length gives 1 and 31 samples give 32767; with a
// total of 1031, a length of 531 gives an exponent of 0.5 and so 181. A total of 31 would divide
// by 0 and returns -1, which UpdateZoomSlider takes as "leave the slider alone".
int32_t ZoomSliderValue(int64_t total, int64_t length)
{
    const double d = double(total - 31);
    if (std::fabs(d) <= 2.220446049250313e-16)
        return -1;
    // 30 samples works out just above the slider's end: kept on it.
    const int64_t v = RoundHalfAwayFromZero64(std::pow(32767.0, (d - double(length - 31)) / d));
    return int32_t(std::clamp<int64_t>(v, 0, kRulerSliderMaximum));
}

int64_t ZoomSliderLength(int64_t total, int32_t value)
{
    // The logarithm of 0 is not finite, so the slider's left end is handled apart and shows
    // everything.
    if (value == 0)
        return total;
    // With a total of 1031, value 181 gives r of 500 and a length of 530; value 32767 gives r of
    // 1000 and the shortest length, 30.
    const int64_t r =
        RoundHalfAwayFromZero64(double(total - 31) * std::log10(double(value)) / std::log10(32767.0));
    return total - 1 - r;
}

// Time ruler ----------------------------------------------------------------

TimeRuler::TimeRuler()
{
    range.selectionEnabled = true;
    range.tempo = 120;
    range.beatsPerBar = 4;
    range.beatUnit = 4;
    // FormatRulerTime writes labels only in this mode.
    range.displayMode = kDisplayModeTime;
    // The axis and the ruler listen to the same range, so a change made through either reaches
    // both.
    range.AddListener(&axis);
    range.AddListener(this);
}

TimeRuler::~TimeRuler()
{
    axis.Detach();
}

float TimeRuler::Dux() const
{
    // Without a view the host's units are used, so the layout can be worked out with no window.
    return view ? charWidthPixels : hostDux;
}

float TimeRuler::Duy() const
{
    return view ? charHeightPixels : hostDuy;
}

void TimeRuler::NativeEnable(int32_t id, bool on)
{
    // The setters that reach the controls count their calls, even when there is no view or the
    // control is not found; the getters do not count.
    ++nativeCalls;
    if (auto* v = controls_detail::Find<platform::View>(view.get(), id))
        v->SetEnabled(on);
}

void TimeRuler::NativeShow(int32_t id, bool shown)
{
    ++nativeCalls;
    ShowControls(this, id, id, shown);
}

void TimeRuler::NativeMove(int32_t id, int x, int y, int w, int h)
{
    ++nativeCalls;
    MoveControl(this, id, x, y, w, h);
}

void TimeRuler::NativeToggle(int32_t id, bool on)
{
    ++nativeCalls;
    LButton::SetToggled(this, id, on);
}

void TimeRuler::NativeImage(int32_t id, int32_t image)
{
    ++nativeCalls;
    if (auto* b = controls_detail::Find<LCocoaButtonImpl>(view.get(), id)) {
        b->setImageWithResourceID(image);
        b->SetNeedsDisplay();
    }
}

void TimeRuler::NativeScrollRange(int32_t n)
{
    ++nativeCalls;
    if (view)
        LScrollBar::SetRange(view.get(), kRulerScrollBarId, n);
}

void TimeRuler::NativeScrollPage(int32_t page)
{
    ++nativeCalls;
    if (view)
        LScrollBar::SetPageSize(view.get(), kRulerScrollBarId, page);
}

int32_t TimeRuler::NativeScrollPageNow()
{
    return view ? LScrollBar::GetPageSize(view.get(), kRulerScrollBarId) : 0;
}

void TimeRuler::NativeScrollPosition(int32_t position)
{
    ++nativeCalls;
    if (view)
        LScrollBar::SetPos(view.get(), kRulerScrollBarId, position);
}

int32_t TimeRuler::NativeScrollPositionNow()
{
    return view ? LScrollBar::GetPos(view.get(), kRulerScrollBarId) : 0;
}

void TimeRuler::NativeSlider(int32_t value)
{
    ++nativeCalls;
    if (view)
        LTrackBar::SetValue(view.get(), kRulerZoomSliderId, value);
}

int32_t TimeRuler::NativeSliderNow()
{
    return view ? LTrackBar::GetValue(view.get(), kRulerZoomSliderId) : 0;
}

void TimeRuler::CreateImageButton(int32_t id, int32_t image, const char* tip, const char* title, bool hoverBorder)
{
    auto button = LCocoaButtonImpl::CoolButton(id, this);
    button->setImagePosition(title && *title ? 1 : 4);
    button->setImageWithResourceID(image);
    if (title)
        button->title = title;
    button->SetToolTip(tip);
    (void)hoverBorder;
    controls_detail::AddToWindow(this, button.get());
}

// Must run again whenever min or max changes, since ToBar and FromBar work from the span stored
// here. A span of up to 2147483647 maps one to one, and a longer one uses the bar's full range.
void TimeRuler::RebuildScrollBinding()
{
    binding.min = range.min;
    binding.max = range.max;
    binding.span = range.max - range.min;
    binding.scaled = binding.span > 2147483647;
    NativeScrollRange(binding.span == 0 ? 0 : binding.scaled ? 2147483647 : int32_t(binding.span));
}

void TimeRuler::Create()
{
    CreateImageButton(kRulerZoomInId, pictures::kZoomIn, "Zoom In", nullptr, true);
    CreateImageButton(kRulerZoomOutId, pictures::kZoomOut, "Zoom Out", nullptr, true);
    CreateImageButton(kRulerShowAllId, pictures::kShowAll, "Show entire region", nullptr, true);
    CreateImageButton(kRulerZoomToSelectionId, pictures::kZoomToTimelineSelection,
                      "Zoom to show the timeline selection", nullptr, true);
    LScrollBar::CreateHorizontal(this, kRulerScrollBarId);
    LScrollBar::SetCommand(view.get(), kRulerScrollBarId, kRulerScrollBarId);
    // Needs the scroll bar to exist already, because it sets that bar's range.
    RebuildScrollBinding();
    LTrackBarFlags flags;
    LTrackBar::Create(this, kRulerZoomSliderId, flags);
    LTrackBar::SetRange(view.get(), kRulerZoomSliderId, 0, kRulerSliderMaximum);
    LTrackBar::SetKnobThickness(view.get(), kRulerZoomSliderId);
    LTrackBar::SetCommand(view.get(), kRulerZoomSliderId, kRulerZoomSliderId);
    if (auto* bar = controls_detail::Find<platform::View>(view.get(), kRulerZoomSliderId))
        bar->SetToolTip("Zoom track bar");
    // The paint view has to be there before the axis can bind to it by its id.
    AddPaintControlHost(this, axisId);
    axis.Attach(this, axisId);
    // With the three flags set to true, the first UpdateControls sends only the calls that disable
    // something.
    zoomInEnabled = zoomOutEnabled = zoomToSelectionEnabled = true;
    UpdateControls();
    Sync();
}

void TimeRuler::OnLayout(int, int, int w, int h)
{
    // Kept in every layout mode, because the zoom-out limit is judged by the width.
    rulerWidth = w;
    if (layoutMode >= 2)
        return;
    const int32_t bh = RoundAddHalfTruncate(1.29 * Duy()), bw = RoundAddHalfTruncate(2.75 * Dux());
    const int32_t y = h - bh;
    const int32_t L = (places[0] + places[1]) * bw + margins[0];
    // The extra button width belongs to the zoom group: it holds four buttons, while z covers the
    // slider and three of them.
    const int32_t R = margins[1] + bw + (places[2] + places[3]) * bw;
    const int32_t a = w - L - R;
    int32_t scroll = 0, z = 0;
    const int32_t eighty = int32_t(0.8 * a);
    // The scroll bar gets four fifths if the rest holds five button widths; a narrower ruler fixes
    // the zoom part at five, and at 15 widths or less the slider goes and three remain. With
    // buttons 40 wide, a of 1200 gives 960 and 240, 800 gives 600 and 200, and 600 gives 480 and
    // 120 without a slider.
    if (a - eighty >= 5 * bw) {
        scroll = eighty;
        z = a - eighty;
        sliderShown = true;
    } else if (a <= 15 * bw) {
        scroll = a - 3 * bw;
        z = 3 * bw;
        sliderShown = false;
    } else {
        scroll = a - 5 * bw;
        z = 5 * bw;
        sliderShown = true;
    }
    NativeMove(axisId, 0, 0, w, y);
    // The axis takes its size from its view, so this follows the move.
    axis.UpdateSizeFromView();
    const int32_t sh = RoundAddHalfTruncate(Duy());
    NativeMove(kRulerScrollBarId, L + RoundAddHalfTruncate(0.25 * Dux()), y + (bh - sh) / 2, scroll, sh);
    const int32_t x0 = w + 2 - R - z;
    NativeMove(kRulerZoomOutId, x0, y, bw, bh);
    int32_t x = x0 + bw;
    if (sliderShown) {
        // The slider takes what z leaves after three buttons: 120 of 240 when a button is 40 wide.
        NativeMove(kRulerZoomSliderId, x, y, z - 3 * bw, RoundAddHalfTruncate(1.29 * Duy()));
        x += z - 3 * bw;
    }
    NativeShow(kRulerZoomSliderId, sliderShown);
    for (int32_t id : {kRulerZoomInId, kRulerShowAllId, kRulerZoomToSelectionId}) {
        NativeMove(id, x, y, bw, bh);
        x += bw;
    }
    Sync();
    UpdateZoomState();
}

void TimeRuler::UpdateZoomState()
{
    const int64_t L = range.end - range.start;
    const bool in = L > 30;
    // Zooming out is offered only while the whole exceeds the visible part by more than about two
    // pixels. At 1000 pixels and 1000000 visible samples, a pixel is 1000 samples and the total
    // must be above 1002000. With no width yet the answer is no.
    const bool out = rulerWidth != 0 && L + 2 * (L / rulerWidth) < range.max - range.min;
    const bool selection = axis.selectionStart != axis.selectionEnd;
    // The first call always goes through, as no earlier state exists to compare with.
    if (!stateKnown_ || in != canZoomIn || out != canZoomOut || selection != hasSelection)
        UpdateControls();
}

void TimeRuler::UpdateControls()
{
    const int64_t L = range.end - range.start;
    const bool in = L > 30;
    const bool out = rulerWidth != 0 && L + 2 * (L / rulerWidth) < range.max - range.min;
    const bool selection = axis.selectionStart != axis.selectionEnd;
    // Only what changed reaches the controls; the window calls this after
    // every change of selection, cursor or view.
    const bool inChanged = in != zoomInEnabled, outChanged = out != zoomOutEnabled;
    if (inChanged)
        NativeEnable(kRulerZoomInId, in);
    if (outChanged) {
        NativeEnable(kRulerZoomOutId, out);
        NativeEnable(kRulerShowAllId, out);
        NativeEnable(kRulerScrollBarId, out);
    }
    // The slider works in both directions, so it stays enabled as long as either is possible.
    if (inChanged || outChanged)
        NativeEnable(kRulerZoomSliderId, in || out);
    if (selection != zoomToSelectionEnabled)
        NativeEnable(kRulerZoomToSelectionId, selection);
    canZoomIn = zoomInEnabled = in;
    canZoomOut = zoomOutEnabled = out;
    hasSelection = zoomToSelectionEnabled = selection;
    stateKnown_ = true;
}

void TimeRuler::Sync()
{
    // Nothing is written while the view equals the last one listeners were told of, or while the
    // range is empty.
    if (range.max <= 0 || (range.start == range.notifiedStart && range.end == range.notifiedEnd))
        return;
    // Comes before the position, because it may widen the range to the whole and the position must
    // match the result.
    UpdateScrollBar();
    if (range.end - range.start != range.max - range.min)
        NativeScrollPosition(binding.ToBar(range.start - range.min));
    UpdateZoomSlider();
}

void TimeRuler::UpdateScrollBar()
{
    const int64_t L = range.end - range.start;
    if (rulerWidth != 0 && L + 2 * (L / rulerWidth) < range.max - range.min) {
        NativeScrollPage(binding.ToBar(L));
        return;
    }
    // A ruler not laid out yet has no width to judge by: it leaves the range
    // alone instead of undoing every zoom made before the first layout.
    if (rulerWidth != 0 && (range.start != range.min || range.end != range.max)) {
        // A view within about two pixels of the whole is widened to exactly the whole, so no tiny
        // remainder stays to scroll.
        range.SetRange(range.min, range.max);
        range.NotifyIfChanged();
    }
    if (binding.FromBar(NativeScrollPageNow()) - binding.min != range.max)
        NativeScrollPage(binding.ToBar(range.max));
}

void TimeRuler::UpdateZoomSlider()
{
    const int32_t v = ZoomSliderValue(range.max - range.min, range.end - range.start);
    if (v >= 0)
        NativeSlider(v);
}

void TimeRuler::ScrollToScrollBar()
{
    // The length is taken before the range moves, so scrolling keeps the zoom; near the end the
    // view is cut at max.
    const int64_t L = range.end - range.start;
    const int64_t start = binding.FromBar(NativeScrollPositionNow());
    range.SetRange(start, std::min(range.max, start + L));
    range.NotifyIfChanged();
}

void TimeRuler::ClearSelection()
{
    axis.selectionStart = 0;
    axis.UpdateStartHandleArea();
    axis.UpdateSelectionBarArea();
    // Both ends are 0 before the last update of the bar area, the redraw and the listeners' call,
    // so each of these sees the finished state.
    axis.selectionEnd = 0;
    axis.UpdateEndHandleArea();
    axis.UpdateSelectionBarArea();
    axis.Redraw();
    range.ForEachListener([](ViewRangeListener* l) { l->OnSelectionCleared(); });
}

void TimeRuler::SetLength(int64_t n)
{
    if (n < range.min || n == range.max)
        return;
    range.max = std::max<int64_t>(n, 0);
    bool changed = false;
    // A view lying wholly past the new end moves back with its length kept: 800 to 1000 with n of
    // 500 becomes 300 to 500. One that only reaches past it loses its tail: 400 to 1000 becomes
    // 400 to 500.
    if (range.start > n) {
        range.start = std::max(range.min, range.start - range.end + n);
        changed = true;
    }
    if (range.end > n) {
        range.end = n;
        changed = true;
    }
    if (changed)
        range.NotifyIfChanged();
    RebuildScrollBinding();
    // Called directly because Sync skips an unchanged view, while the page and the slider also
    // depend on the total length.
    UpdateScrollBar();
    UpdateZoomSlider();
}

void TimeRuler::OnCommand(int command, int extra)
{
    const int64_t L = range.end - range.start;
    auto zoomToSelection = [&] {
        // The ends may be in either order after a drag, so they are sorted first; an empty
        // selection changes nothing.
        const int64_t lo = std::min(axis.selectionStart, axis.selectionEnd);
        const int64_t hi = std::max(axis.selectionStart, axis.selectionEnd);
        if (lo != hi) {
            range.SetRange(lo, hi);
            range.NotifyIfChanged();
        }
    };
    switch (command) {
    case kAxisZoomIn:
        // Halving rounds up, so a visible length of 1 stays 1 and never becomes 0.
        range.ZoomToLength((L + 1) / 2, range.cursor);
        break;
    case kAxisZoomOut:
        range.ZoomToLength(2 * L, range.cursor);
        break;
    case kAxisZoomFull:
    case kRulerShowAllId:
        // The view is first brought to the bar's position, and only then widened.
        ScrollToScrollBar();
        range.ZoomToLengthAroundCursor(range.max - range.min);
        break;
    case kAxisZoomToSelection:
    case kRulerZoomToSelectionId:
        zoomToSelection();
        break;
    case kAxisClearSelection:
        ClearSelection();
        break;
    case kRulerScrollBarId:
        ScrollToScrollBar();
        break;
    case kRulerZoomInId:
        range.ZoomToLengthAroundCursor((L + 1) / 2);
        break;
    case kRulerZoomOutId:
        range.ZoomToLengthAroundCursor(2 * L);
        break;
    case kRulerZoomSliderId:
        range.ZoomToLengthAroundCursor(ZoomSliderLength(range.max - range.min, NativeSliderNow()));
        break;
    default:
        LWindow::OnCommand(command, extra);
        break;
    }
    // Runs after unknown commands too, since the base class may have acted on them.
    UpdateZoomState();
    Sync();
}

// File window's ruler -------------------------------------------------------

bool IsShowBeatMarksEnabled()
{
    const std::string v = SettingText("Settings", "ShowBeatMarks");
    if (!v.empty())
        return v[0] != '0';
    // Reached with no text to read: a setting stored as empty counts as on, and one that is not
    // stored counts as off.
    return SettingStored("ShowBeatMarks");
}

bool ViewButtonState::operator==(const ViewButtonState& o) const
{
    // Every field must be compared here: UpdateViewButtons returns early on equal states, so a
    // field left out could change without its button following.
    return mono == o.mono && many == o.many && stereo == o.stereo && usableSelection == o.usableSelection &&
           mode == o.mode && sampleEditPossible == o.sampleEditPossible && sampleEditOn == o.sampleEditOn &&
           spectrogramShown == o.spectrogramShown && spectrogramLog == o.spectrogramLog && dbLines == o.dbLines &&
           multicolour == o.multicolour && clipTypes == o.clipTypes && editMarkers == o.editMarkers &&
           beatMarks == o.beatMarks && separateEditing == o.separateEditing && notEmpty == o.notEmpty;
}

namespace {

struct ViewButton
{
    int32_t id;
    const char* tip;
    int32_t image;
};

// The order here is only the order of creation; places come from the list in OnLayout. A new
// button needs an entry in both, or else a move of its own like the zoom to the selection.
const ViewButton kViewButtons[] = {
    {kViewChannelsSplit, "Wave display left channel up / right channel down.", 2016},
    {kViewChannelsSeparate, "Show different channels separately", 2017},
    {kViewChannelsCombined, "Wave display + up / - down", 2015},
    {kViewSampleEdit, "Sample Edit Mode", 2014},
    {kViewDbLines, "Show the decibel markers", 2020},
    {kViewZoomToSelection, "Zoom to show the current waveform selection", 2007},
    {kViewMulticolour, "Unique channel colors", 2021},
    {kViewSeparateEditing, "Separate channel editing", 2022},
    {kViewRestoreDefault, "Restore Default View", 2024},
    {kViewClipTypes, "Color code waveforms according to audio classification", 2033},
    {kViewEditMarkers, "Show Edit Markers (vertical lines on edited parts)", pictures::kEditMarkersShown},
    {kViewBeatMarks, "Beat Markers", 2025},
    {kViewSpectrogramLinear, "Show the frequency spectrogram with a linear scale", 2018},
    {kViewSpectrogramLog, "Show the frequency spectrogram with a logarithmic scale", 2019},
};

} // namespace

void BeatMarkerRuler::Create()
{
    TimeRuler::Create();
    // Read once, so the button's presence is fixed for the life of the controls; the layout and
    // the updates test the same flag before they use its id.
    beatMarksAvailable = SettingStored("ShowBeatMarks");
    for (const ViewButton& b : kViewButtons) {
        if (b.id == kViewBeatMarks && !beatMarksAvailable)
            continue;
        CreateImageButton(b.id, b.image, b.tip, nullptr, false);
    }
    // Takes effect at the next layout, where it shifts the scroll bar by two button widths.
    places[0] = 2;
    UpdateViewButtons();
}

void BeatMarkerRuler::OnLayout(int x, int y, int w, int h)
{
    // The base places its own controls first, because their frames are read below to decide which
    // of them may show.
    TimeRuler::OnLayout(x, y, w, h);
    const int32_t bh = RoundAddHalfTruncate(1.29 * Duy()), bw = RoundAddHalfTruncate(2.75 * Dux());
    const int32_t row = h - bh;
    static const int32_t kLeftGroup[] = {kViewRestoreDefault,    kViewSampleEdit,  kViewChannelsCombined,
                                         kViewChannelsSplit,     kViewChannelsSeparate, kViewMulticolour,
                                         kViewClipTypes,         kViewEditMarkers, kViewSeparateEditing,
                                         kViewSpectrogramLinear, kViewSpectrogramLog, kViewDbLines,
                                         kViewBeatMarks};
    int32_t bx = 0;
    for (int32_t id : kLeftGroup) {
        if (id == kViewBeatMarks && !beatMarksAvailable)
            continue;
        NativeMove(id, bx, row, bw, bh);
        bx += bw;
    }
    leftGroupEnd = bx;
    const int32_t right = w - bw;
    NativeMove(kViewZoomToSelection, right, row, bw, bh);
    // Hidden once it would cover the left group: with 13 buttons of 40 the group ends at 520, so a
    // width of 1000 puts this one at 960 and shows it, while a width of 550 puts it at 510 and
    // hides it.
    NativeShow(kViewZoomToSelection, right >= leftGroupEnd);
    // The ruler's own controls keep their places but show only between the
    // two groups; the slider keeps its own flag.
    const platform::View* root = view.get();
    for (int32_t id : {kRulerScrollBarId, kRulerZoomInId, kRulerZoomOutId, kRulerShowAllId}) {
        // Without a view no frame can be read, and the control counts as outside.
        bool inside = false;
        if (auto* v = root ? controls_detail::Find<platform::View>(const_cast<platform::View*>(root), id) : nullptr) {
            const platform::Rect f = v->Frame();
            inside = f.x >= leftGroupEnd && f.x + f.width <= right;
        }
        NativeShow(id, inside);
    }
}

ViewButtonState BeatMarkerRuler::DeriveState() const
{
    ViewButtonState s;
    s.dbLines = SettingPresentOn("ShowDBLines");
    s.multicolour = SettingPresentOn("MulticolorMode");
    // A missing setting gives a null character here, which is not '0', so this choice and the next
    // are on by default.
    s.clipTypes = SettingText("Settings", "ColoringClipTypes").c_str()[0] != '0';
    s.editMarkers = SettingText("Settings", "ShowEditMarkers").c_str()[0] != '0';
    s.beatMarks = IsShowBeatMarksEnabled();
    // With no owner or document only the settings are filled in, and the other fields keep their
    // defaults.
    if (!owner || !owner->Document())
        return s;
    const KREditDocument& d = *owner->Document();
    const int channels = d.sound.GetChannels();
    s.mono = channels == 1;
    s.many = channels > 2;
    s.stereo = channels == 2;
    s.usableSelection = d.selectionStart != d.selectionEnd;
    s.mode = d.channelEditMode;
    s.notEmpty = d.sound.GetLength() > 0;
    // Uses mode and notEmpty, so it has to come after both are set.
    s.sampleEditPossible = s.mode != 2 && !owner->playing && !owner->recording && s.notEmpty;
    s.sampleEditOn = owner->sampleEditMode;
    s.spectrogramShown = owner->spectrogramShown;
    s.spectrogramLog = owner->spectrogramScale == 1;
    // The owner's flag counts only in mode 2; in other modes the button shows as off even if the
    // flag is still set.
    s.separateEditing = owner->separateChannelView && s.mode == 2;
    return s;
}

void BeatMarkerRuler::UpdateViewButtons()
{
    const ViewButtonState s = DeriveState();
    // The flag makes the first call go through, even if the derived state equals a default one.
    if (stateShown && s == shown)
        return;
    stateShown = true;
    shown = s;
    NativeEnable(kViewChannelsCombined, true);
    NativeEnable(kViewSampleEdit, s.sampleEditPossible);
    NativeEnable(kViewChannelsSplit, !s.mono && !s.many);
    NativeEnable(kViewChannelsSeparate, !s.mono);
    for (int32_t id : {kViewSpectrogramLinear, kViewSpectrogramLog, kViewRestoreDefault, kViewEditMarkers,
                       kViewClipTypes})
        NativeEnable(id, s.notEmpty);
    if (beatMarksAvailable)
        NativeEnable(kViewBeatMarks, s.notEmpty);
    NativeEnable(kViewZoomToSelection, s.usableSelection);
    NativeEnable(kViewMulticolour, s.stereo);
    NativeEnable(kViewSeparateEditing, !s.mono);
    NativeImage(kViewEditMarkers, s.notEmpty ? pictures::kEditMarkersShown : pictures::kEditMarkersHidden);
    if (s.mode == 2 && s.sampleEditOn)
        ToggleSampleEditMode();
    NativeToggle(kViewSampleEdit, s.sampleEditOn);
    NativeToggle(kViewChannelsCombined, s.mode == 0);
    NativeToggle(kViewChannelsSplit, s.mode == 1);
    NativeToggle(kViewChannelsSeparate, s.mode == 2);
    // At most one of the two spectrogram buttons is down, picked by the scale; both are up while
    // the spectrogram is hidden or the sound is empty.
    NativeToggle(kViewSpectrogramLinear, s.notEmpty && s.spectrogramShown && !s.spectrogramLog);
    NativeToggle(kViewSpectrogramLog, s.notEmpty && s.spectrogramShown && s.spectrogramLog);
    NativeToggle(kViewDbLines, s.dbLines);
    if (beatMarksAvailable)
        NativeToggle(kViewBeatMarks, s.beatMarks);
    NativeToggle(kViewMulticolour, s.multicolour);
    NativeToggle(kViewSeparateEditing, s.separateEditing);
    NativeToggle(kViewClipTypes, s.clipTypes);
    NativeToggle(kViewEditMarkers, s.editMarkers);
}

// Tells the host which choice changed: 106 follows ShowDBLines, 110 MulticolorMode or the separate
// view, 135 ShowEditMarkers, 136 ColoringClipTypes and 137 the beat marks button. Without an owner
// or host the message is dropped.
void BeatMarkerRuler::PostToHost(int32_t code)
{
    if (owner && owner->host)
        SendInterWinMessage(owner->host, code, 0, 0);
}

void BeatMarkerRuler::SetChannelEditMode(int32_t mode)
{
    if (owner)
        owner->SetChannelEditMode(mode);
}

void BeatMarkerRuler::ToggleSampleEditMode()
{
    if (owner)
        owner->ToggleSampleEditMode();
}

void BeatMarkerRuler::SetSpectrogramScale(int32_t scale)
{
    if (owner)
        owner->SetSpectrogramScale(scale);
}

void BeatMarkerRuler::ZoomToSelection()
{
    if (owner)
        owner->ZoomToSelection();
}

void BeatMarkerRuler::RedrawMainView()
{
    if (owner)
        owner->mainView.Redraw();
}

void BeatMarkerRuler::OnCommand(int command, int extra)
{
    // Commands of the base ruler go straight to it and do not lead to the document sync at the
    // end. The span of the view ids has gaps, 90 to 98 and 109, which belong to the base as well.
    if (command < kViewZoomToSelection || command > kViewBeatMarks || (command >= 90 && command <= 98) ||
        command == 109) {
        TimeRuler::OnCommand(command, extra);
        return;
    }
    // An empty or missing value counts as off, so the first toggle stores "1". That suits only
    // settings that are off by default.
    auto toggle = [](const char* name) {
        const std::string v = SettingText("Settings", name);
        Store(name, v.empty() || v[0] == '0' ? "1" : "0");
    };
    switch (command) {
    case kViewZoomToSelection:
        ZoomToSelection();
        return;
    case kViewChannelsCombined:
    case kViewChannelsSplit:
    case kViewChannelsSeparate:
        // The three ids must be consecutive in this order, as the difference is the mode: 0, 1 or
        // 2, the same values UpdateViewButtons tests.
        SetChannelEditMode(command - kViewChannelsCombined);
        break;
    case kViewSampleEdit:
        ToggleSampleEditMode();
        return;
    case kViewSpectrogramLinear:
    case kViewSpectrogramLog:
        // The difference is 0 for linear and 1 for logarithmic, so these two ids must be
        // neighbours too.
        SetSpectrogramScale(command - kViewSpectrogramLinear);
        break;
    case kViewDbLines:
        toggle("ShowDBLines");
        PostToHost(106);
        break;
    case kViewMulticolour: {
        // Read before the toggle, because afterwards the old state is lost.
        const bool wasOn = SettingPresentOn("MulticolorMode");
        toggle("MulticolorMode");
        // Colours by channel and by clip type exclude each other: turning one on stores "0" for
        // the other, and the host hears of the second change only if there was one.
        if (!wasOn && SettingText("Settings", "ColoringClipTypes").c_str()[0] != '0') {
            Store("ColoringClipTypes", "0");
            PostToHost(136);
        }
        PostToHost(110);
        break;
    }
    case kViewSeparateEditing:
        if (owner) {
            if (owner->Document()->channelEditMode != 2)
                SetChannelEditMode(2);
            owner->separateChannelView = !owner->separateChannelView;
        }
        RedrawMainView();
        PostToHost(110);
        break;
    case kViewRestoreDefault:
        // Most steps below check first whether their choice differs from the default, so the host
        // gets messages only for real changes.
        if (owner && owner->sampleEditMode)
            ToggleSampleEditMode();
        if (owner && owner->separateChannelView && owner->Document()->channelEditMode == 2) {
            owner->separateChannelView = false;
            RedrawMainView();
            PostToHost(110);
        }
        if (owner && owner->spectrogramShown)
            SetSpectrogramScale(owner->spectrogramScale);
        if (SettingPresentOn("ShowDBLines")) {
            Store("ShowDBLines", "0");
            PostToHost(106);
        }
        if (SettingPresentOn("MulticolorMode")) {
            Store("MulticolorMode", "0");
            PostToHost(110);
        }
        // Only a stored "0" needs undoing, since a missing value already means on.
        if (SettingText("Settings", "ColoringClipTypes") == "0") {
            Store("ColoringClipTypes", "1");
            PostToHost(136);
        }
        range.SetRange(range.min, range.max);
        range.NotifyIfChanged();
        UpdateZoomState();
        SetChannelEditMode(0);
        break;
    case kViewEditMarkers:
        // On by default, so the shared toggle does not fit: a missing value must turn into "0",
        // not "1".
        Store("ShowEditMarkers", SettingText("Settings", "ShowEditMarkers").c_str()[0] == '0' ? "1" : "0");
        PostToHost(135);
        break;
    case kViewClipTypes: {
        const bool wasOff = SettingText("Settings", "ColoringClipTypes").c_str()[0] == '0';
        Store("ColoringClipTypes", wasOff ? "1" : "0");
        // The other half of the exclusion in the multicolour case.
        if (wasOff && SettingPresentOn("MulticolorMode")) {
            Store("MulticolorMode", "0");
            PostToHost(110);
        }
        PostToHost(136);
        break;
    }
    case kViewBeatMarks:
        PostToHost(137);
        return;
    default:
        return;
    }
    // The views follow the stored choices at once.
    if (owner)
        owner->SyncWithDocument();
    // Comes after the sync, because DeriveState reads the owner, document and settings as they
    // stand now.
    UpdateViewButtons();
}
