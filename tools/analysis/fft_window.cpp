/*
 * Builds and runs the pane around one frequency graph: it creates the controls, places them in
 * character units and turns their commands into zoom and scroll changes on the panel. A zoom
 * button changes the panel's level first, and the page of the matching scroll bar is derived from
 * it; a scroll position is copied into the panel, which then recomputes its geometry. What
 * concerns the host, such as layout, activation, closing or a new window type, leaves through
 * Post. The window type and the frame's place are kept in the settings under WindowId.
 */
#include "tools/analysis/fft_window.h"

#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/picture_ids.h"
#include "tools/analysis/fft_export.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kWindowTypeLabel = "Window Type:";
constexpr int32_t kVZoomInImage = 2004;
constexpr int32_t kVZoomOutImage = 2005;
constexpr int32_t kHZoomOutImage = 464;
constexpr int32_t kHZoomInImage = 462;
constexpr int32_t kZoomDefaultImage = 466;
constexpr int32_t kExportImage = 2008;
constexpr int32_t kHelpImage = 327;
// Checked at compile time, so an image number that is not a listed picture stops the build instead
// of leaving a button without its picture.
static_assert(IsListedPicture(kVZoomInImage) && IsListedPicture(kVZoomOutImage) && IsListedPicture(kHZoomOutImage) &&
              IsListedPicture(kHZoomInImage) && IsListedPicture(kZoomDefaultImage) && IsListedPicture(kExportImage) &&
              IsListedPicture(kHelpImage));

// Null for a missing window or view, and also when the control with this id is not an image
// button, because of the dynamic_cast.
LCocoaButtonImpl* ButtonOf(LWindow* w, int32_t id)
{
    return w && w->view ? dynamic_cast<LCocoaButtonImpl*>(LControl::Find(w->view.get(), id)) : nullptr;
}

} // namespace

// Create walks this list twice, once to make the controls and once for the tool tips. The image 0
// of the scroll bars is not used, since Create picks them out by id.
const std::vector<FftControlInfo>& FftWindowControls()
{
    static const std::vector<FftControlInfo> controls = {
        {kFftVScrollId, 0, "Click to scroll the frequency window vertically"},
        {kFftHScrollId, 0, "Click to scroll the frequency window horizontally"},
        {kFftVZoomInId, kVZoomInImage, "Vertical Zoom In"},
        {kFftVZoomOutId, kVZoomOutImage, "Vertical Zoom Out"},
        {kFftHZoomOutId, kHZoomOutImage, "Horizontal Zoom Out"},
        {kFftHZoomInId, kHZoomInImage, "Horizontal Zoom In"},
        {kFftZoomDefaultId, kZoomDefaultImage, "Zoom to Default"},
        {kFftExportId, kExportImage, "Export the FFT to a graph"},
        {kFftHelpId, kHelpImage, "Help"},
    };
    return controls;
}

KRFFTDlg::KRFFTDlg(int32_t rate, uint32_t channels, const std::vector<std::vector<int8_t>>& spectra,
                   const std::string& shownPath)
    : path(shownPath)
{
    panel.SetDimensions(rate, channels, spectra);
}

KRFFTDlg::~KRFFTDlg()
{
    panel.Detach();
    UnregisterWindowEventHandler(this);
    // The frame may already show another child, so its pointer is cleared only while it still
    // refers to this window.
    if (frame && frame->child == this)
        frame->child = nullptr;
}

void KRFFTDlg::Create()
{
    // OnDestroy and the destructor both unregister, and this test keeps a second Create from
    // registering the window twice.
    if (!FindWindowEventHandler(this))
        RegisterWindowEventHandler(this, this);
    for (const FftControlInfo& c : FftWindowControls()) {
        if (c.id == kFftVScrollId)
            LScrollBar::CreateVertical(this, c.id);
        else if (c.id == kFftHScrollId)
            LScrollBar::CreateHorizontal(this, c.id);
        else {
            LButton::CreateCoolImageButton(this, c.id);
            if (LCocoaButtonImpl* b = ButtonOf(this, c.id))
                b->setImageWithResourceID(c.image);
        }
    }
    LTextStatic::CreateStyled(this, kFftWindowTypeLabelId, kWindowTypeLabel, LTextStaticStyle{});
    LPullDownList::Create(this, kFftWindowTypeListId);
    AddPaintControlHost(this, kFftPanelId);
    panel.Attach(this, kFftPanelId);

    platform::View* v = view.get();
    LPullDownList::AddItem(v, kFftWindowTypeListId, "Hamming");
    LPullDownList::AddItem(v, kFftWindowTypeListId, "Hanning");
    const int32_t type = ReadSettingInt(WindowId(), kFftWindowTypeKey, 0);
    // The list index is the stored value: 0 Hamming, 1 Hanning. A stored value other than 1
    // selects Hamming.
    LPullDownList::SetSelectedIndex(v, kFftWindowTypeListId, type == 1 ? 1 : 0);
    for (const FftControlInfo& c : FftWindowControls())
        LControl::SetToolTip(this, c.id, c.toolTip, nullptr, 0);
    // A page as long as the range means that the whole graph is visible, which matches zoom level
    // 0.
    for (int32_t bar : {kFftVScrollId, kFftHScrollId}) {
        LScrollBar::SetRange(v, bar, 100);
        LScrollBar::SetPageSize(v, bar, 100);
    }
    LScrollBar::SetCommand(v, kFftVScrollId, kFftVScrollCommand);
    LScrollBar::SetCommand(v, kFftHScrollId, kFftHScrollCommand);
    LPullDownList::SetSelectionChangeCommand(v, kFftWindowTypeListId, kFftWindowTypeChanged);
    CreateExtraControls();
    ResetZoom();
    int w = 0, h = 0;
    GetSize(&w, &h);
    // The controls have no place until this call. It also posts the first kFftLayout to the host.
    OnSize(w, h);
    UpdateControls();
}

// The selection has to be read while the list still exists, and the placement while the frame
// still has its native window, so both come before the base class's OnDestroy.
void KRFFTDlg::OnDestroy()
{
    if (view)
        WriteSettingInt(WindowId(), kFftWindowTypeKey,
                        LPullDownList::GetSelectedIndex(view.get(), kFftWindowTypeListId));
    if (frame && frame->nsWindow)
        frame->SavePlacement(WindowId());
    panel.Detach();
    UnregisterWindowEventHandler(this);
    LMDIWindow::OnDestroy();
}

// With characters of 8 x 16 pixels the minimum is 960 x 400 and the default 1200 x 800.
void KRFFTDlg::RestorePlacement()
{
    if (!frame)
        return;
    frame->SetMinimumSize(RoundHalfAwayFromZero(120 * charWidthPixels),
                          RoundHalfAwayFromZero(25 * charHeightPixels));
    RestoreFramePlacement(WindowId(), RoundHalfAwayFromZero(150 * charWidthPixels),
                          RoundHalfAwayFromZero(50 * charHeightPixels));
}

// Lays out the bottom row from left to right and gives the horizontal bar what is left. With cw 8,
// ch 16, a label 90 wide and W 1000: a is 26, the label starts at 42, the list at 142 and the bar
// at 312 with width 610. The zoom buttons follow at 922 and 948 and end at 974, which is W - a, so
// the corner under the right column stays free.
void KRFFTDlg::OnSize(int W, int H)
{
    const double cw = charWidthPixels, ch = charHeightPixels;
    const int a = RoundHalfAwayFromZero(3.25 * cw), b = RoundHalfAwayFromZero(1.5 * ch);
    const int tw = LControl::MeasureTextWidth(this, kFftWindowTypeLabelId, kWindowTypeLabel);
    const int lw = RoundHalfAwayFromZero(20 * cw), lh = RoundHalfAwayFromZero(1.23 * ch);
    const int g1 = RoundHalfAwayFromZero(2 * cw), g2 = RoundHalfAwayFromZero(1.25 * cw);
    const int y0 = H - a;
    MoveControl(this, kFftExportId, 0, y0, a, a);
    const int x160 = a + g1;
    MoveControl(this, kFftWindowTypeLabelId, x160, y0 + (a - lh) / 2, tw, a);
    const int x161 = x160 + tw + g2;
    MoveControl(this, kFftWindowTypeListId, x161, y0 + (a - lh) / 2, lw, lh);
    const int x132 = x161 + lw + g2;
    const int w132 = W - tw - 4 * a - lw - g1 - 2 * g2;
    MoveControl(this, kFftHScrollId, x132, y0, w132, a);
    const int x88 = x132 + w132;
    MoveControl(this, kFftHZoomInId, x88, y0, a, a);
    MoveControl(this, kFftHZoomOutId, x88 + a, y0, a, a);
    // This smaller button lies over the panel's lower right corner: its right edge is at W - a and
    // its bottom edge at y0, just where the panel ends.
    MoveControl(this, kFftZoomDefaultId, x88 + 2 * a - b, y0 - b, b, b);
    MoveControl(this, kFftPanelId, 0, 0, W - a, H - a);
    PlaceRightColumn(W, H, a);
    Redraw();
    Post(kFftLayout, 0, 0);
}

// The bar takes the height between the help button and the two zoom buttons: from a to H - 3a. The
// column ends at H - a, level with the panel.
void KRFFTDlg::PlaceRightColumn(int W, int H, int a)
{
    MoveControl(this, kFftHelpId, W - a, 0, a, a);
    MoveControl(this, kFftVScrollId, W - a, a, a, H - 4 * a);
    MoveControl(this, kFftVZoomInId, W - a, H - 3 * a, a, a);
    MoveControl(this, kFftVZoomOutId, W - a, H - 2 * a, a, a);
}

void KRFFTDlg::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    switch (command) {
    case kFftVZoomInId:
    case kFftVZoomOutId:
        panel.ZoomVertical(command == kFftVZoomInId);
        // The page halves with each level: 100, 50, 25. It is read from the panel after the zoom,
        // so it follows the level the panel really has.
        LScrollBar::SetPageSize(v, kFftVScrollId, 100 >> panel.zoomY);
        break;
    case kFftHZoomInId:
    case kFftHZoomOutId:
        panel.ZoomHorizontal(command == kFftHZoomInId);
        LScrollBar::SetPageSize(v, kFftHScrollId, 100 >> panel.zoomX);
        break;
    case kFftZoomDefaultId:
        ResetZoom();
        break;
    case kFftExportId:
        RunExportFftGraphDialog(view.get(), &panel);
        break;
    case kFftHelpId:
        ShowHelp();
        break;
    // The bar's id and its separate command code are handled alike. The position is read back from
    // the bar, and Recompute must follow because scrollY is a plain field that updates nothing by
    // itself.
    case kFftVScrollId:
    case kFftVScrollCommand:
        panel.scrollY = LScrollBar::GetPos(v, kFftVScrollId);
        panel.Recompute();
        break;
    case kFftHScrollId:
    case kFftHScrollCommand:
        panel.scrollX = LScrollBar::GetPos(v, kFftHScrollId);
        panel.Recompute();
        break;
    case kFftWindowTypeChanged:
        // Stored before the message goes out, so a host that reads the setting while handling it
        // finds the new choice.
        WriteSettingInt(WindowId(), kFftWindowTypeKey, LPullDownList::GetSelectedIndex(v, kFftWindowTypeListId));
        Post(kFftRecompute, 0, 0);
        break;
    default:
        LMDIWindow::OnCommand(command, extra);
        break;
    }
    UpdateControls();
}

// Zoom levels run from 0 to 2, and the button that would leave that range is disabled.
void KRFFTDlg::UpdateControls()
{
    LControl::Enable(this, kFftHZoomInId, panel.zoomX < 2);
    LControl::Enable(this, kFftHZoomOutId, panel.zoomX >= 1);
    LControl::Enable(this, kFftVZoomInId, panel.zoomY < 2);
    LControl::Enable(this, kFftVZoomOutId, panel.zoomY >= 1);
    LControl::Enable(this, kFftExportId, true);
    LControl::Enable(this, kFftHelpId, true);
}

void KRFFTDlg::ResetZoom()
{
    panel.ResetZoom();
    // The panel can be reset without a view, but the scroll bars exist only inside one.
    if (view) {
        LScrollBar::SetPageSize(view.get(), kFftVScrollId, 100);
        LScrollBar::SetPageSize(view.get(), kFftHScrollId, 100);
    }
}

void KRFFTDlg::OnActivate()
{
    Post(kFftActivated, 0, 0);
}

void KRFFTDlg::OnDeactivate()
{
    Post(kFftDeactivated, 0, 0);
}

// Destroys nothing here: the host is told which window wants to close and acts on it.
void KRFFTDlg::RequestClose()
{
    Post(kFftClosed, CloseCode(), 0);
}

void KRFFTDlg::ShowHelp()
{
    OpenHelpTopic("frequencyanalysis");
}

void KRFFTDlg::OnMessage(int32_t, int64_t, int64_t) {}

void KRFFTDlg::Post(int32_t id, int64_t p1, int64_t p2)
{
    if (frame && frame->host && frame->host->view)
        SendInterWinMessage(frame->host->view.get(), id, p1, p2);
}

// "/music/take.wav" gives "Frequency Analysis - take.wav". Both kinds of slash count as
// separators, and a path without one is used whole.
std::string KRFFTDlg::FileTitle() const
{
    if (path.empty())
        return WindowTitle();
    const size_t cut = path.find_last_of("/\\");
    return std::string(WindowTitle()) + " - " + (cut == std::string::npos ? path : path.substr(cut + 1));
}

// The path is kept even without a frame, so a later FileTitle still uses it.
void KRFFTDlg::SetFileTitle(const std::string& shownPath)
{
    path = shownPath;
    if (frame)
        frame->SetTitle(FileTitle().c_str());
}
