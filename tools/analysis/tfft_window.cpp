/*
 * Shows a region of sound as a spectrogram with a column of buttons and a brightness slider, and
 * passes what the user does on to the panel or the host. The dialog keeps the sound, the region
 * and the switches, while the panel holds the visible frequency band, the scale and the gain,
 * which it changes under viewLock_ before calling Wake. In position mode a click travels from the
 * panel to the dialog's OnMessage and from there to the host; in zoom mode it narrows the band.
 * Create restores the stored switches and OnDestroy writes most of them back.
 */
#include "tools/analysis/tfft_window.h"

#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "image/processing/image_buffer.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/document_host.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kPlacementKey = "TFFTDlg";

// Only the first character counts: "0" is off and other text is on. A missing or empty setting
// gives emptyIsOn, so each caller chooses its own default.
bool SettingOn(const char* name, bool emptyIsOn)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kSection, name, "", value);
    if (!value[0])
        return emptyIsOn;
    return value[0] != '0';
}

// The table supplies creation, picture and tool tip. A new entry also needs a place in OnSize and
// a case in OnCommand.
struct ButtonInfo
{
    int32_t id;
    int32_t image;
    const char* toolTip;
};

constexpr ButtonInfo kButtons[] = {
    {kTfftHelpId, 327, "Help"},
    {kTfftZoomInId, 2004, "Zoom In to the 0 - 4000Hz range"},
    {kTfftFullViewId, 2005, "Zoom Out to see the full graph"},
    {kTfftReselectId, 466, "Reselect this analysis region in the audio waveform"},
    {kTfftGridId, 887, "Toggle the gridlines on or off"},
    {kTfftExportId, 886, "Export the TFFT to a graph"},
    {kTfftScaleId, 2018, "Toggle to Linear or Logarithmic View"},
};

LCocoaButtonImpl* ButtonOf(LWindow* window, int32_t id)
{
    return window && window->view ? dynamic_cast<LCocoaButtonImpl*>(LControl::Find(window->view.get(), id))
                                  : nullptr;
}

// A button that does not exist counts as up.
bool IsDown(LWindow* window, int32_t id)
{
    LCocoaButtonImpl* b = ButtonOf(window, id);
    return b && (b->isDown() || b->state == 1);
}

} // namespace

// Multiplies 100 - brightness by about 2.55 in fixed point: the factor divided by 2^37. Brightness
// 25 gives 75 x 2.55 = 191, 0 gives 255, and 100 is treated as 99 and gives 2. The factor lies
// slightly above 2.55, so exact products such as 255 are not cut to the number below. The product
// needs 64 bits.
int32_t TfftBrightnessOffset(int32_t brightness)
{
    brightness = std::clamp(brightness, 0, 99);
    return int32_t((int64_t(100 - brightness) * 350469331425LL) >> 37);
}

// The gain doubles for each 64 steps the offset falls: 255 gives 64, 191 gives 128 and 127 gives
// 256. The clamp keeps the result inside 16 bits and above 0, so the picture is never multiplied
// by nothing.
uint16_t TfftGainForOffset(int32_t offset)
{
    const double gain = 128.0 * std::exp2((191.0 - double(offset)) / 64.0);
    return uint16_t(std::clamp(std::lround(gain), 1L, 65535L));
}

// 45 gives "45s", 120 gives "2m" and 125 gives "2m5s". There is no hour part: 3600 gives "60m".
std::string TfftTimeLabel(int64_t seconds)
{
    char text[64];
    if (seconds < 60)
        snprintf(text, sizeof text, "%ds", int(seconds));
    else if (seconds % 60 == 0)
        snprintf(text, sizeof text, "%dm", int(seconds / 60));
    else
        snprintf(text, sizeof text, "%dm%ds", int(seconds / 60), int(seconds % 60));
    return text;
}

// The panel --------------------------------------------------------------------------

TfftPanel::TfftPanel()
{
    // Gain and offset must agree from the start, before SetBrightnessOffset is first called.
    gain_ = TfftGainForOffset(brightnessOffset_);
}

TfftPanel::~TfftPanel() = default;

void TfftPanel::Attach(LWindow* target, int32_t id)
{
    KRSpectrogramView::Attach(target, id);
    // The cursor is built once and kept when the panel is attached again.
    if (zoomCursor_)
        return;
    // The magnifier in the middle of a larger clear square, its hot spot at
    // the centre of the lens.
    LImageFormat format;
    format.pixelFormat = kPixelFormatBGRA32;
    format.width = 20;
    format.height = 20;
    format.ComputeStride();
    LImageBuffer square;
    // Without the buffer zoomCursor_ stays null, which OnMouseEnter and SetZoomMode both test for.
    if (!square.Create(format))
        return;
    {
        LImageBufferPaintContext surface(&square);
        LGuiImage glass;
        if (surface.paint.canvas && glass.LoadResource("2105"))
            glass.Draw(surface.paint, 5, 5, 1.0f);
        // The drawing must have reached the buffer before the cursor's picture is made from it
        // below.
        surface.Flush();
    }
    LGuiImage picture;
    picture.SetFromImageBuffer(square, false);
    if (picture.Image())
        zoomCursor_ = platform::MakeRef<platform::CustomCursor>(picture.Image(), platform::Point{10, 10});
}

// Mode 0 is zooming by click; in mode 2 a click sets the position and the pointer stays as it is.
void TfftPanel::OnMouseEnter()
{
    if (mouseMode == 0 && zoomCursor_)
        platform::Cursor::SetCustom(zoomCursor_.get());
}

void TfftPanel::OnMouseLeave()
{
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
}

void TfftPanel::OnLButtonDown(int x, int y)
{
    OnClick(x, y);
}

// Copies the three values under one lock, so a caller cannot pair the low end of one band with the
// high end or scale of another.
void TfftPanel::GetBand(uint64_t* low, uint64_t* high, bool* log)
{
    LLockGuard guard(viewLock_);
    *low = lowBin_;
    *high = highBin_;
    *log = log_;
}

// With order 12 the upper end is 2048 on the linear scale and 2047 on the logarithmic one. Order 0
// is answered first, since half would be 0 there and half - 1 would wrap round.
uint64_t TfftPanel::FullBandHigh(bool log) const
{
    if (order == 0)
        return 0;
    const uint64_t half = (uint64_t(1) << order) / 2;
    return log ? half - 1 : half;
}

void TfftPanel::SetLogarithmic(bool log)
{
    bool changed;
    {
        LLockGuard guard(viewLock_);
        changed = log_ != log;
        log_ = log;
        // A full band stays full when the scale changes: with order 12 its end moves from 2048 to
        // 2047 or back. A band that ends elsewhere is left alone. FullBandHigh(!log) is the old
        // scale's end, as the scale is known to have changed.
        if (changed && order != 0 && highBin_ == FullBandHigh(!log))
            highBin_ = FullBandHigh(log);
    }
    // Called after the lock has been released, and only for a real change.
    if (changed)
        Wake();
}

// Mode 2 turns x into a sound position and mode 0 zooms in around the clicked frequency; other
// modes ignore the click.
void TfftPanel::OnClick(int x, int y)
{
    if (mouseMode == 2) {
        LSoundTime position = visibleStart;
        // In a panel 500 wide that shows 44100 frames, x 250 lies 22050 frames after visibleStart.
        // A width of 0 would divide by zero, so the position then stays at visibleStart.
        if (width > 0)
            position = visibleStart + LSoundTime(std::llround(double(std::min(x, width - 1)) *
                                                              double(visibleLength) / double(width)));
        position = std::min(position, visibleStart + visibleLength);
        if (window && window->view)
            SendInterWinMessage(window->view.get(), kTfftPanelPosition, 0, position);
        return;
    }
    if (mouseMode != 0)
        return;
    uint64_t lo, hi;
    bool log;
    GetBand(&lo, &hi, &log);
    const uint64_t highest = binLimit;
    uint64_t centre = 0, range = 0;
    if (rate > 0 && order > 0) {
        const uint64_t r = uint64_t(rate);
        const uint64_t b = RowToFrequency(y, height, log, lo, hi);
        // The bin above the clicked one, kept below the band's end; the test for hi 0 keeps hi - 1
        // from wrapping.
        const uint64_t next = std::min<uint64_t>(b + 1, hi > 0 ? hi - 1 : 0);
        const int64_t f1 = int64_t((b * r) >> order), f2 = int64_t((next * r) >> order);
        // The middle between the two bins in Hz, turned back into a bin below. At rate 44100 and
        // order 12, bin 1000 gives 10766 and 10777 Hz, so hz is 10771 and centre is 1000 again.
        const int64_t hz = (f1 + f2 - 1) / 2;
        centre = std::min<uint64_t>((uint64_t(std::max<int64_t>(hz, 0)) << order) / r, highest);
        const uint64_t bin100 = std::min<uint64_t>((uint64_t(100) << order) / r, highest);
        const uint64_t bin22050 = (uint64_t(22050) << order) / r;
        range = hi > lo ? hi - lo : 0;
        // The range is at least the bins of 100 Hz, so repeated clicks cannot shrink the band to
        // nothing, and at most those of 22050 Hz or binLimit.
        range = std::min({std::max(range, bin100), bin22050, highest});
    }
    // The new band is half as wide, with a quarter of the old range on each side of the centre:
    // centre 1000 and range 2048 give 488 to 1512. Near the bottom it starts at 0 and keeps its
    // width, so centre 300 gives 0 to 1024.
    const uint64_t low = centre > range / 4 ? centre - range / 4 : 0;
    SetBand(low, low + range / 2, log);
}

// An end before the start counts as length 0. The region is kept apart from the visible range
// because TimeMarks counts its seconds over the region but places them by what is visible.
void TfftPanel::SetRegion(const LCutListAudio& sound, LSoundTime start, LSoundTime end)
{
    regionStart = start;
    regionLength = std::max<LSoundTime>(end - start, 0);
    SetSound(sound, true, start, end);
    SetVisibleRange(start, regionLength);
    Wake();
}

void TfftPanel::SetBrightnessOffset(int32_t offset)
{
    {
        // Offset and gain change under the same lock, so that a reader holding it never sees a
        // gain that belongs to another offset.
        LLockGuard guard(viewLock_);
        brightnessOffset_ = offset;
        gain_ = TfftGainForOffset(offset);
    }
    Wake();
}

int32_t TfftPanel::BrightnessOffset()
{
    LLockGuard guard(viewLock_);
    return brightnessOffset_;
}

// The labels go on after the picture, which would otherwise cover them.
void TfftPanel::PaintContent(LPaintContext& context)
{
    KRSpectrogramView::PaintContent(context);
    if (gridLines)
        DrawGridLabels(context, width, height);
}

bool TfftPanel::CopyGraphImage(LImageBuffer* out)
{
    return CopyFrontPicture(out);
}

void TfftPanel::DrawGridLabels(LPaintContext& context, int w, int h)
{
    if (!context.canvas || w <= 0 || h <= 0)
        return;
    // Without a window a character counts as 8 x 17 pixels.
    const double cw = window ? window->charWidthPixels : 8, ch = window ? window->charHeightPixels : 17;
    // The context belongs to the caller, so its font and text colour are saved here and put back
    // at the end. A new return in between would have to restore them too.
    const LGuiFont savedFont = context.font;
    const LGuiColorAlpha savedColour = context.textColour;
    LGuiFont font;
    font.SetSystemFont(RoundHalfAwayFromZero(0.5 * ch), 400);
    context.font = font;
    context.textColour = LGuiColorAlpha{LRGBColor::FromBytes(255, 255, 255), 255};
    const LGuiSolidBrush timeLine(LGuiColorAlpha{LRGBColor::FromBytes(105, 105, 105), 255});
    const int labelWidth = RoundHalfAwayFromZero(20 * cw), labelHeight = RoundHalfAwayFromZero(ch);
    for (const GridMark& m : TimeMarks(w, cw)) {
        context.DrawLineWithBrush(timeLine, float(m.position), 0, float(m.position), float(h), 1);
        context.DrawText(m.label.c_str(), 0, 0, 0, 0, true, float(m.position), 0, float(labelWidth),
                         float(labelHeight));
    }
    const LGuiSolidBrush frequencyLine(LGuiColorAlpha{LRGBColor::FromBytes(144, 128, 112), 255});
    const int above = RoundHalfAwayFromZero(0.5 * ch);
    for (const GridMark& m : FrequencyMarks(h, ch)) {
        context.DrawLineWithBrush(frequencyLine, 0, float(m.position), float(w), float(m.position), 1);
        // A mark with an empty label still gets its line. The text box reaches equally far above
        // and below that line.
        if (!m.label.empty())
            context.DrawText(m.label.c_str(), 2, 0, 0, 0, true, 0, float(m.position - above), float(w - 1),
                             float(2 * above));
    }
    context.font = savedFont;
    context.textColour = savedColour;
}

// Tries each whole second of the region and keeps those with enough room. With cw 8 the gap is
// 160; ten seconds over 1000 pixels put one second every 100, so marks stand at 200, 400, 600 and
// 800. The labels count from the start of the sound, not of the region.
std::vector<TfftPanel::GridMark> TfftPanel::TimeMarks(int w, double cw) const
{
    std::vector<GridMark> marks;
    if (rate <= 0)
        return marks;
    // Nothing within the first gap, and a gap after every label.
    const int gap = RoundHalfAwayFromZero(20 * cw);
    int lastX = 0;
    const int64_t first = regionStart / rate, last = (regionStart + regionLength) / rate;
    for (int64_t t = first; t <= last; ++t) {
        int x = 0;
        if (visibleLength > 0)
            x = int(std::llround(double(t * rate - visibleStart) * double(w) / double(visibleLength)));
        // Also drops seconds to the left of the visible range, whose x is negative, and everything
        // when visibleLength is 0, as x then stays 0.
        if (x <= lastX + gap)
            continue;
        // x only grows with t, so no later second can fit either.
        if (x >= w)
            break;
        marks.push_back({x, TfftTimeLabel(t)});
        lastX = x;
    }
    return marks;
}

// The linear scale marks whole kilohertz where there is room; the logarithmic one takes rows at
// equal distances and labels each with the frequency found there.
std::vector<TfftPanel::GridMark> TfftPanel::FrequencyMarks(int h, double ch)
{
    std::vector<GridMark> marks;
    if (rate <= 0 || order == 0)
        return marks;
    uint64_t lo, hi;
    bool log;
    GetBand(&lo, &hi, &log);
    const int top = RoundHalfAwayFromZero(ch), step = RoundHalfAwayFromZero(1.3 * ch);
    // With a step of 0 the row loop of the logarithmic scale would never end.
    if (step <= 0)
        return marks;
    auto hzText = [](int64_t hz) {
        char text[32];
        snprintf(text, sizeof text, "%dHz", int(hz));
        return std::string(text);
    };
    const uint64_t r = uint64_t(rate);
    if (!log) {
        // Below 2002 half the rate is at most 1000, so no whole kilohertz lies under it.
        if (rate < 2002)
            return marks;
        int lastY = h;
        for (int64_t f = 1000; f < rate / 2; f += 1000) {
            const uint64_t bin = std::min<uint64_t>(binLimit, (uint64_t(f) << order) / r);
            const int y = FrequencyToRow(int64_t(bin), h, false, int64_t(lo), int64_t(hi));
            // Rows are taken from the bottom up. lastY starts at h, so the first line also keeps
            // one step away from the lower edge, and a row beyond that edge fails the same test.
            if (y <= top || lastY - y < step)
                continue;
            marks.push_back({y, hzText(f)});
            lastY = y;
        }
        return marks;
    }
    // -1 is no possible frequency, so a first row of 0 Hz is still marked.
    int64_t lastHz = -1;
    for (int y = h; y > top; y -= step) {
        const int64_t hz = int64_t((r * RowToFrequency(y, h, true, lo, hi)) >> order);
        // Near the low end neighbouring rows can fall on the same whole frequency, which is marked
        // once.
        if (hz == lastHz)
            continue;
        // The topmost line has no text. With h 600 and ch 17 the step is 22 and top is 17: row 50
        // is labelled, row 28 is only a line, and row 6 is not reached.
        marks.push_back({y, y - step > top ? hzText(hz) : std::string()});
        lastHz = hz;
    }
    return marks;
}

// Switching off restores the full band and lets clicks set the position again. Switching on
// chooses a fixed band but leaves mouseMode as it was.
void SetTfftFrequencyZoom(TfftPanel& panel, bool on)
{
    uint64_t lo, hi;
    bool log;
    panel.GetBand(&lo, &hi, &log);
    const uint64_t top = panel.FullBandHigh(log);
    if (!on) {
        panel.mouseMode = 2;
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
        panel.SetBand(0, top, log);
        return;
    }
    // Without a rate the divisions below are impossible, so the band is emptied.
    if (panel.rate <= 0) {
        panel.SetBand(0, 0, log);
        return;
    }
    const uint64_t r = uint64_t(panel.rate);
    // The band starts at 1000 Hz and is 500 Hz wide: at rate 44100 and order 12 that is bins 92 to
    // 138.
    uint64_t first = std::min<uint64_t>(top, (uint64_t(1000) << panel.order) / r);
    uint64_t end = first + std::min<uint64_t>(top, (uint64_t(500) << panel.order) / r);
    // A band that reaches past the top slides down and keeps its width where it can. At rate 2000
    // and order 12, linear, 2048 to 3072 becomes 1024 to 2048.
    if (end > top) {
        first = first > end - top ? first - (end - top) : 0;
        end = top;
    }
    panel.SetBand(first, end, log);
}

// The window ----------------------------------------------------------------------------

LKRTFFTDlg::LKRTFFTDlg(const LCutListAudio& sound, LSoundTime start, LSoundTime end, const void* doc)
    : document(doc), sound_(sound), start_(start), end_(end)
{
}

LKRTFFTDlg::~LKRTFFTDlg()
{
    panel.Detach();
    // The frame is a window of its own: it goes with the pane, or it would
    // stay on screen pointing at a pane that is gone.
    if (frame && view) {
        if (LDocumentHost* host = frame->Host())
            host->CloseMDIChild(view.get());
    }
    if (LMDIWindowDialog* f = frame) {
        // The view is detached and the child pointer cleared before the frame goes, so the frame
        // cannot reach back into this half-destroyed pane.
        DetachMDIChildView(this);
        f->child = nullptr;
        // The qualified name calls the LWindow version directly and bypasses an override in the
        // frame's class.
        f->LWindow::DestroyWindow();
        frame = nullptr;
        delete f;
    }
    UnregisterWindowEventHandler(this);
}

namespace {
constexpr const char* kLogTitle = "Temporal Frequency Analysis (Logarithmic View)";
constexpr const char* kLinearTitle = "Temporal Frequency Analysis (Linear View)";
} // namespace

std::string LKRTFFTDlg::Title() const
{
    return logarithmic ? kLogTitle : kLinearTitle;
}

// Reads the setting instead of the member, so it is also right before Create has filled
// logarithmic.
const char* LKRTFFTDlg::WindowTitle() const
{
    return SettingOn("TFFTWindowDefault", false) ? kLogTitle : kLinearTitle;
}

void LKRTFFTDlg::Create()
{
    if (!FindWindowEventHandler(this))
        RegisterWindowEventHandler(this, this);
    logarithmic = SettingOn("TFFTWindowDefault", false);
    AddPaintControlHost(this, kTfftPanelId);
    for (const ButtonInfo& b : kButtons) {
        LButton::CreateCoolImageButton(this, b.id);
        if (LCocoaButtonImpl* button = ButtonOf(this, b.id))
            button->setImageWithResourceID(b.image);
        LControl::SetToolTip(this, b.id, b.toolTip, nullptr, 0);
    }
    LTrackBarFlags flags;
    LTrackBar::CreateVertical(this, kTfftBrightnessId, flags);
    LControl::SetToolTip(this, kTfftBrightnessId, "Change the brightness level of the graph", nullptr, 0);
    AddPaintControlHost(this, kTfftSpareViewId);
    panel.Attach(this, kTfftPanelId);

    platform::View* v = view.get();
    // The default of 25 gives the offset 191 and so the neutral gain of 128.
    brightness = std::clamp(ReadSettingInt(kSection, "TFFTVScroll", 25), 0, 100);
    LTrackBar::SetRange(v, kTfftBrightnessId, 0, 100);
    LTrackBar::SetValue(v, kTfftBrightnessId, brightness);
    LTrackBar::SetCommand(v, kTfftBrightnessId, kTfftBrightnessId);
    statusBar.Create(v);
    // The toggles only: clicks keep setting the play position until one is pressed.
    const bool fullZoom = SettingOn("TFFTFullZoomOn", false);
    LButton::SetToggled(this, kTfftZoomInId, fullZoom);
    LButton::SetToggled(this, kTfftFullViewId, !fullZoom);
    panel.gridLines = SettingOn("GridToggle", true);
    LButton::SetToggled(this, kTfftGridId, panel.gridLines);
    if (frame) {
        frame->SetMinimumSize(RoundHalfAwayFromZero(120 * charWidthPixels),
                              RoundHalfAwayFromZero(25 * charHeightPixels));
        RestoreFramePlacement(kPlacementKey, RoundHalfAwayFromZero(150 * charWidthPixels),
                              RoundHalfAwayFromZero(50 * charHeightPixels));
        frame->CenterOnOwner();
    }
    // The sound comes before ApplyView, whose choice of band reads the panel's rate and order.
    panel.SetRegion(sound_, start_, end_);
    UpdateControls();
    ApplyBrightness();
    ApplyView(logarithmic);
    int w = 0, h = 0;
    GetSize(&w, &h);
    OnSize(w, h);
}

// The zoom button's state is read from the control itself, so this must run before the base
// class's OnDestroy.
void LKRTFFTDlg::OnDestroy()
{
    WriteSettingString(kSettingsCurrentUser, kSection, "TFFTFullZoomOn", IsDown(this, kTfftZoomInId) ? "1" : "0");
    WriteSettingInt(kSection, "TFFTVScroll", brightness);
    WriteSettingString(kSettingsCurrentUser, kSection, "GridToggle", panel.gridLines ? "1" : "0");
    if (frame && frame->nsWindow)
        frame->SavePlacement(kPlacementKey);
    panel.Detach();
    statusBar.Destroy();
    UnregisterWindowEventHandler(this);
    LMDIWindow::OnDestroy();
}

void LKRTFFTDlg::OnSize(int W, int H)
{
    if (!view)
        return;
    // W and H are passed by address, so the layout below uses the size this call leaves in them.
    LStatusBar::PositionInWindow(view.get(), &W, &H);
    const int u = RoundHalfAwayFromZero(1.29 * charHeightPixels);
    const int x = W - u;
    MoveControl(this, kTfftPanelId, 0, 0, std::max(0, W - u), std::max(0, H));
    MoveControl(this, kTfftHelpId, x, 0, u, u);
    MoveControl(this, kTfftZoomInId, x, u, u, u);
    MoveControl(this, kTfftFullViewId, x, 2 * u, u, u);
    // The slider fills the space between three buttons above and four below. With u 22 and H 600
    // it runs from 66 to 512; in a window lower than seven buttons its height is 0.
    MoveControl(this, kTfftBrightnessId, x, 3 * u, u, std::max(0, H - 7 * u));
    MoveControl(this, kTfftReselectId, x, H - 4 * u, u, u);
    MoveControl(this, kTfftGridId, x, H - 3 * u, u, u);
    MoveControl(this, kTfftExportId, x, H - 2 * u, u, u);
    MoveControl(this, kTfftScaleId, x, H - u, u, u);
    Redraw();
}

void LKRTFFTDlg::OnCommand(int command, int extra)
{
    switch (command) {
    case kTfftReselectId:
        Post(kTfftReselect, 0, 0);
        break;
    case kTfftZoomInId:
        SetZoomMode(true);
        break;
    case kTfftFullViewId:
        SetZoomMode(false);
        break;
    case kTfftBrightnessId: {
        const int32_t value = LTrackBar::GetValue(view.get(), kTfftBrightnessId);
        if (value > 100)
            break;
        // An unchanged value is ignored, except 0, which is applied again.
        if (value != brightness || (value == 0 && brightness == 0)) {
            brightness = value;
            ApplyBrightness();
        }
        break;
    }
    case kTfftGridId:
        panel.gridLines = !panel.gridLines;
        LButton::SetToggled(this, kTfftGridId, panel.gridLines);
        panel.Wake();
        panel.Redraw();
        break;
    case kTfftExportId:
        ExportTfftGraphImage(&panel, this);
        break;
    case kTfftScaleId: {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, kSection, "TFFTWindowDefault", "", value);
        // The new scale is the opposite of the stored one, and an empty setting counts as linear.
        // It is stored before ApplyView, so WindowTitle agrees with the new title.
        const bool log = !value[0] || value[0] == '0';
        WriteSettingString(kSettingsCurrentUser, kSection, "TFFTWindowDefault", log ? "1" : "0");
        ApplyView(log);
        break;
    }
    case kTfftHelpId:
        ShowHelp();
        break;
    default:
        LMDIWindow::OnCommand(command, extra);
        // Commands of the base class return here and skip UpdateControls.
        return;
    }
    UpdateControls();
}

void LKRTFFTDlg::UpdateControls()
{
    LControl::Enable(this, kTfftExportId, true);
    LControl::Enable(this, kTfftHelpId, true);
}

void LKRTFFTDlg::ApplyView(bool log)
{
    logarithmic = log;
    if (frame)
        frame->SetTitle(Title().c_str());
    if (LCocoaButtonImpl* b = ButtonOf(this, kTfftScaleId)) {
        b->setImageWithResourceID(log ? 2019 : 2018);
        b->SetNeedsDisplay();
    }
    // The scale has to be set first: SetTfftFrequencyZoom reads it back through GetBand to find
    // the top of the band.
    panel.SetLogarithmic(log);
    SetTfftFrequencyZoom(panel, SettingOn("TFFTFullZoomOn", false));
    panel.Redraw();
}

void LKRTFFTDlg::SetRegion(const LCutListAudio& sound, LSoundTime start, LSoundTime end, const void* doc)
{
    sound_ = sound;
    start_ = start;
    end_ = end;
    document = doc;
    // Without a view the values are only kept, and Create hands them to the panel later.
    if (view)
        panel.SetRegion(sound_, start_, end_);
}

// Switching on changes what a click does and leaves the band alone until one comes; switching off
// shows the full band at once. The two buttons are kept opposite to each other.
void LKRTFFTDlg::SetZoomMode(bool zoom)
{
    if (zoom) {
        panel.mouseMode = 0;
        if (panel.ZoomCursor())
            platform::Cursor::SetCustom(panel.ZoomCursor());
    } else {
        SetTfftFrequencyZoom(panel, false);
    }
    LButton::SetToggled(this, kTfftZoomInId, zoom);
    LButton::SetToggled(this, kTfftFullViewId, !zoom);
}

// Moves the slider to match and passes the derived offset on: brightness 40 gives offset 153 and a
// gain of 193.
void LKRTFFTDlg::ApplyBrightness()
{
    if (view)
        LTrackBar::SetValue(view.get(), kTfftBrightnessId, brightness);
    panel.SetBrightnessOffset(TfftBrightnessOffset(brightness));
}

void LKRTFFTDlg::OnActivate()
{
    Post(kTfftActivated, 0, 0);
}

void LKRTFFTDlg::OnDeactivate()
{
    Post(kTfftDeactivated, 0, 0);
}

void LKRTFFTDlg::RequestClose()
{
    Post(kTfftClosed, 0, 0);
}

void LKRTFFTDlg::ShowHelp()
{
    OpenHelpTopic("frequencyanalysis");
}

// The second half of a position click: the panel sends it to this window, and it goes on to the
// host with the parameters unchanged.
void LKRTFFTDlg::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    if (id == kTfftPanelPosition)
        Post(kTfftMoveCursor, p1, p2);
}

void LKRTFFTDlg::Post(int32_t id, int64_t p1, int64_t p2)
{
    if (frame && frame->host && frame->host->view)
        SendInterWinMessage(frame->host->view.get(), id, p1, p2);
}
