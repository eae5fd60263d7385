// The file window's view state: how far the main view is zoomed vertically,
// where it is scrolled, the controls of its zoom column, the spectrogram's
// frequency zoom and the region colour commands.

#include "core/formats/rounding.h"
#include "editor/filewindow/file_window.h"

#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/geometry.h"

#include <algorithm>
#include <cmath>

// The view's side ---------------------------------------------------------------------

void KRWaveformView::RescaleVerticalScroll()
{
    // Taken before UpdateLayout, since the old height is needed to scale the scroll offset to the
    // new one.
    const int32_t oldContent = contentHeight;
    UpdateLayout();
    if (contentHeight == oldContent)
        return;
    const int32_t oldRange = oldContent - height;
    const int32_t newRange = contentHeight - height;
    // Keeps the same relative position: offset 50 in a range of 100 becomes 150 in a range of 300.
    // Content that exactly filled the view has range 0, so its offset starts at 0 instead of
    // dividing by zero.
    int32_t offset = oldRange != 0 ? RoundHalfAwayFromZero(double(verticalOffset) * newRange / oldRange) : 0;
    // The offset counts from the middle, so half the range is the limit on both sides; abs keeps
    // the bounds in order when the content is lower than the view.
    offset = std::clamp(offset, -std::abs(newRange / 2), std::abs(newRange / 2));
    // A lane asked for by SetVerticalZoom overrides the scaled offset, once: the flag is cleared
    // so that later rescales keep the scroll position.
    if (zoomLimits.pending) {
        offset = CentredLaneOffset(contentHeight, LaneCount(), zoomLimits.laneToCentre);
        zoomLimits.pending = false;
        zoomLimits.Reset();
    }
    verticalOffset = offset;
    if (owner)
        owner->OnMessage(41, 0, 0);
    Redraw();
}

// The file window's side ----------------------------------------------------------------

void KRFileWindow::SetAmplitudeZoomFromSlider(KRWaveformView& target, int32_t percent)
{
    AmplitudeZoomLimits& z = target.zoomLimits;
    // While a lane waits to be centred, the limits come from the channel count and display mode,
    // with 1 as the lowest zoom; RescaleVerticalScroll calls Reset on them when it centres the
    // lane.
    if (z.pending) {
        z.eMax = AmplitudeMaxExponent(target.cutList.GetChannels(), target.channelDisplayMode);
        z.eMin = 0.0f;
        z.zMin = 1.0f;
        z.zMax = std::pow(z.base, z.eMax);
    }
    // Percent moves the exponent, not the zoom, so equal slider steps multiply by equal factors:
    // with eMin 0 and eMax 8, 25 percent gives exponent 2 and a zoom of base squared.
    const float e = std::clamp(z.eMin + (z.eMax - z.eMin) * float(percent) / 100.0f, z.eMin, z.eMax);
    target.zoom = std::pow(z.base, e);
    target.RescaleVerticalScroll();
}

// Without a preset the zoom goes up by one factor of base, and value and lane are not read. With
// one, the value becomes a slider percent and takes the slider's path.
void KRFileWindow::SetVerticalZoom(bool preset, int32_t value, bool resetOffset, int32_t lane)
{
    KRWaveformView& v = mainView;
    AmplitudeZoomLimits& z = v.zoomLimits;
    if (!preset) {
        v.zoom = std::clamp(v.zoom * z.base, z.zMin, z.zMax);
        v.RescaleVerticalScroll();
    } else {
        const int channels = v.cutList.GetChannels();
        const int mode = v.channelDisplayMode;
        const int percent = AmplitudePresetPercent(value, channels, mode);
        if (percent != 0 && channels >= 2 && (mode == 2 || (mode == 1 && channels >= 3))) {
            // Must be set before SetAmplitudeZoomFromSlider, which reads it for its limits and
            // then centres the lane through RescaleVerticalScroll.
            z.pending = true;
            // Editing one channel alone keeps the lane it shows.
            if (!(separateChannelView && document->channelEditMode == 2))
                z.laneToCentre = lane;
            // Otherwise the reset at the end would undo the centring.
            resetOffset = false;
        }
        SetAmplitudeZoomFromSlider(v, percent);
    }
    UpdateAmplitudeZoomSlider();
    if (view) {
        if (v.zoom >= z.zMax)
            LControl::Enable(this, kZoomInButtonId, false);
        LControl::Enable(this, kZoomOutButtonId, true);
    }
    if (resetOffset && v.zoom > z.zMin) {
        v.verticalOffset = 0;
        v.Redraw();
    }
}

void KRFileWindow::ZoomOutVertically()
{
    KRWaveformView& v = mainView;
    const AmplitudeZoomLimits& z = v.zoomLimits;
    v.zoom = std::clamp(v.zoom / z.base, z.zMin, z.zMax);
    v.RescaleVerticalScroll();
    UpdateAmplitudeZoomSlider();
    if (view) {
        if (v.zoom <= z.zMin)
            LControl::Enable(this, kZoomOutButtonId, false);
        LControl::Enable(this, kZoomInButtonId, true);
    }
}

void KRFileWindow::DefaultVerticalZoom()
{
    KRWaveformView& v = mainView;
    const AmplitudeZoomLimits& z = v.zoomLimits;
    // Zoom 1 where the limits allow it: limits 0.5 and 16 give 1, 0.5 and 0.8 give 0.8, and 2 and
    // 16 give 2.
    v.zoom = z.zMin >= 1.0f ? z.zMin : std::min(1.0f, z.zMax);
    v.RescaleVerticalScroll();
    UpdateAmplitudeZoomSlider();
}

void KRFileWindow::UpdateAmplitudeZoomSlider()
{
    if (view)
        LTrackBar::SetValue(view.get(), kZoomTrackBarId,
                            AmplitudeSliderPosition(mainView.zoom, mainView.zoomLimits));
}

void KRFileWindow::UpdateAmplitudeScrollBar(bool notify)
{
    const KRWaveformView& v = mainView;
    const AmplitudeScrollBarState s = AmplitudeScrollBar(v.height, v.contentHeight, v.verticalOffset);
    if (view) {
        LScrollBar::SetPageSize(view.get(), kMainScrollBarId, s.page);
        LScrollBar::SetPos(view.get(), kMainScrollBarId, s.position);
        LControl::Enable(this, kZoomInButtonId, v.zoomLimits.zMax > v.zoom);
        LControl::Enable(this, kZoomOutButtonId, v.zoom > v.zoomLimits.zMin);
        LControl::Enable(this, kZoomDefaultButtonId, v.zoom > v.zoomLimits.zMin);
    }
    if (notify)
        Post(kEventAmplitudeZoom, 0, 0);
}

void KRFileWindow::OnAmplitudeScrollBarMoved(int32_t position)
{
    KRWaveformView& v = mainView;
    // The page is worked out anew from the layout; at 100 or more there is nothing to scroll and
    // the offset stays.
    const int32_t page = AmplitudeScrollBar(v.height, v.contentHeight, v.verticalOffset).page;
    if (page >= 100)
        return;
    v.verticalOffset = OffsetFromAmplitudeScrollBar(page, position, v.height, v.contentHeight);
    v.Redraw();
}

void KRFileWindow::ClearChannelMutes()
{
    const uint8_t channels = document->sound.GetChannels();
    if (channels < 2)
        return;
    channelMuteCount = channels;
    // The list grows but does not shrink here, so the fill also clears entries beyond the present
    // channel count.
    if (channelMutes.size() < channels)
        channelMutes.resize(channels);
    std::fill(channelMutes.begin(), channelMutes.end(), 0);
    mainView.Redraw();
}

void KRFileWindow::SetSpectrogramZoomPercent(int32_t percent)
{
    SpectrogramZoomState& s = spectrogramZoom;
    const int32_t rate = document->sound.GetRate();
    // Order 0 means not worked out yet; otherwise a new order is needed only when the sample rate
    // changes.
    if (s.rate != rate || s.order == 0) {
        s.rate = rate;
        s.order = SpectrogramTransformOrder(rate);
    }
    s.logarithmic = spectrogramScale != 0;
    // Both scales have the N / 2 bins of the frames (N would show the mirror above Nyquist).
    s.totalBins = uint64_t(1) << (s.order - 1);
    s.SetPercent(percent);
    spectrogram.Wake();
}

void KRFileWindow::UpdateSpectrogramZoomControls()
{
    if (!view)
        return;
    const SpectrogramZoomState& s = spectrogramZoom;
    const int slider = s.SliderPosition();
    LTrackBar::SetValue(view.get(), kSpectrogramTrackBarId, slider);
    const AmplitudeScrollBarState bar = s.ScrollBar();
    LScrollBar::SetPageSize(view.get(), kSpectrogramScrollBarId, bar.page);
    LScrollBar::SetPos(view.get(), kSpectrogramScrollBarId, bar.position);
    LControl::Enable(this, kSpectrogramZoomInId, slider < 100);
    // A page of 99 or more counts as fully zoomed out.
    LControl::Enable(this, kSpectrogramZoomOutId, bar.page < 99);
    LControl::Enable(this, kSpectrogramDefaultId, bar.page < 99);
}

void KRFileWindow::OnSpectrogramScrollBarMoved(int32_t position)
{
    spectrogramZoom.ScrollTo(position);
    spectrogram.Wake();
    UpdateSpectrogramZoomControls();
}

// Returns true for a command dealt with here; one that is neither a case below nor a region colour
// gives false.
bool KRFileWindow::HandleViewStateCommand(int command)
{
    platform::View* v = view.get();
    switch (command) {
    case 23:
        OnAmplitudeScrollBarMoved(v ? LScrollBar::GetPos(v, kMainScrollBarId) : 0);
        return true;
    case 24:
        // The track bar counts downwards: a reading of 30 means 70 percent.
        SetAmplitudeZoomFromSlider(mainView, 100 - (v ? LTrackBar::GetValue(v, kZoomTrackBarId) : 0));
        return true;
    case 47:
        SetSpectrogramZoomPercent(100 - (v ? LTrackBar::GetValue(v, kSpectrogramTrackBarId) : 0));
        UpdateSpectrogramZoomControls();
        LControl::SetFocus(&ruler, 7005);
        return true;
    case 48:
        OnSpectrogramScrollBarMoved(v ? LScrollBar::GetPos(v, kSpectrogramScrollBarId) : 0);
        LControl::SetFocus(&ruler, 7005);
        return true;
    case kZoomInButtonId:
        SetVerticalZoom(false, 0, false, 0);
        return true;
    case kZoomOutButtonId:
        ZoomOutVertically();
        return true;
    case kZoomDefaultButtonId:
        DefaultVerticalZoom();
        return true;
    case kSpectrogramZoomInId:
    case kSpectrogramZoomOutId: {
        SpectrogramZoomState& s = spectrogramZoom;
        // Fills in the order and bin count before the first button step, which multiplies or
        // divides the present zoom.
        if (s.order == 0)
            SetSpectrogramZoomPercent(0);
        s.SetZoom(command == kSpectrogramZoomInId ? s.zoom * s.base : s.zoom / s.base);
        spectrogram.Wake();
        UpdateSpectrogramZoomControls();
        return true;
    }
    case kSpectrogramDefaultId:
        SetSpectrogramZoomPercent(0);
        UpdateSpectrogramZoomControls();
        return true;
    default:
        break;
    }
    if (command >= kRegionColourFirst && command <= kRegionColourLast) {
        overviewView.SetRegionColour(command, true);
        mainView.SetRegionColour(command, false);
        return true;
    }
    return false;
}
