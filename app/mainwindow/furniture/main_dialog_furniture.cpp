// The main window's furniture: the tabbed tool bar's contents, the status
// bar, the spectrum display, time fields, magnifier, level meter, the
// player panel, the document-tab and tool-window buttons, and the stored
// volume.

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"

#include "app/entry/process_entry.h"
#include "app/mainwindow/commands/main_dialog_view_commands_facet.h"
#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"
#include "app/mainwindow/frame/main_window_layout.h"
#include "app/mainwindow/furniture/main_dialog_furniture_facet.h"
#include "core/files/process.h"
#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "editor/furniture/toolbar/tool_bar_setup.h"
#include "platform/ui/view.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/bars/status_bar_painter.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/status_bar.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Null by default, so both callers test it first. It hears the window and the new volume in dB.
void (*MainDialogRefreshFacet::playerVolumeSeam)(LMainWindow* window, int8_t db) = nullptr;

namespace {

constexpr int32_t kTimeFieldId = 11002;
constexpr int32_t kTimeQuadId = 11003;
constexpr int32_t kLevelMeterId = 11004;
constexpr int32_t kMagnifierId = 11006;
constexpr int32_t kVolumeSliderId = 11100;
constexpr int32_t kSoundSettingsCommand = 11101;
constexpr int32_t kSpectrumDisplayId = 11102;
constexpr int32_t kTabMenuCommand = 734;

// Does nothing without a view or when the id is already taken, so a repeated call adds no second
// host and leaves the existing tip alone.
void AddHostWithTip(LWindow* window, int32_t id, const char* tip)
{
    if (!window->view || LControl::Find(window->view.get(), id))
        return;
    AddPaintControlHost(window, id);
    // The new host is looked up by its id to receive the tip.
    if (tip)
        if (platform::View* v = LControl::Find(window->view.get(), id))
            v->SetToolTip(tip);
}

// Loads the picture at 16 x 16; when that fails the part is left as it was.
void SetPartIconImage(LStatusBar& bar, int part, int imageId)
{
    LGuiImage image;
    if (image.LoadResourceById(imageId, 16, 16))
        bar.SetPartImage(part, image);
}

} // namespace

// Maps a volume in dB to a slider position from 0 to 100. With a range of -60 to 0, -7 dB gives 53
// * 100 / 60 = 88, and +6 dB gives 110, which is held at 100. An empty or reversed range gives 0
// instead of dividing by zero.
int MainDialogRefreshFacet::VolumeSliderLevel(int db, int minimum, int maximum)
{
    const int span = maximum - minimum;
    if (span <= 0)
        return 0;
    // Multiplying comes first because the division is whole-number: 53 / 60 alone would already be
    // 0.
    const int level = (db - minimum) * 100 / span;
    return std::clamp(level, 0, 100);
}

// Fills the tool bar model, creating it on the first call and reusing it later, then ties it to
// the window and lists its commands. It also runs without a view, so the model exists even when
// nothing can be drawn.
void MainDialogRefreshFacet::BuildTabbedToolBar()
{
    if (!toolBarModel)
        toolBarModel = std::make_unique<LTabbedToolBarModel>();
    LTabbedToolBarModel& bar = *toolBarModel;
    // The input points into this vector, so it has to live until the contents are built.
    const std::vector<LKeyToCommandMap> keys = MainWindowShortcutKeys();
    ToolBarSetupInput input;
    input.keys = keys.data();
    input.keyCount = keys.size();
    input.speechFeature = facets_.creation.speechFeature;
    const ToolBarSetupResult result = BuildTabbedToolBarContents(bar, input);
    bar.AttachToWindow(window_.view ? &window_ : nullptr);
    // Without a view the bar was attached to null; it is still given its window here.
    if (!bar.window)
        bar.window = &window_;
    // Window and bar point at each other with plain pointers while toolBarModel owns the bar, so
    // replacing the model means setting window_.toolBar again.
    window_.toolBar = &bar;
    bar.owner = &window_;
    if (result.removeNavigateSpeechMenuItem) {
        window_.RemoveMenuItem(7011);
        facets_.creation.removedMenuItems.push_back(7011);
    }
    // The dispatcher's epilogue counts the use of every id on a tab.
    std::vector<int32_t>& toolBarCommandIds = facets_.creation.toolBarCommandIds;
    // Rebuilt from nothing on each call, in order of first appearance. Buttons with commands 1001,
    // 0, 1004, 1001 give the list 1001, 1004: zero means no command, and a command found on
    // several tabs is listed once.
    toolBarCommandIds.clear();
    for (const LTabbedToolBarTab& tab : bar.tabs)
        for (const LTabbedToolBarButton& b : tab.buttons)
            if (b.command && std::find(toolBarCommandIds.begin(), toolBarCommandIds.end(), b.command) ==
                                 toolBarCommandIds.end())
                toolBarCommandIds.push_back(b.command);
}

void MainDialogRefreshFacet::FinishToolBarTabs()
{
    if (!toolBarModel)
        return;
    // The tab order is settled before the starting tab is chosen, so the choice is made among the
    // tabs in their final places.
    facets_.furniture.ApplyToolBarTabOrderOnce();
    SelectStartingToolBarTab(*toolBarModel);
    ApplyJoinButtonImage(*toolBarModel);
    // The bars and the bottom band have their contents now.
    if (window_.view) {
        int clientWidth = 0, clientHeight = 0;
        // The size is read back unchanged, simply to run the frame layout again.
        window_.GetSize(&clientWidth, &clientHeight);
        window_.LayoutFrame(clientWidth, clientHeight);
    }
}

// Makes the spectrum, meter and panel objects first, even without a view, so later code finds
// them; their hosts and the status bar need the view. Each call replaces the three objects with
// new ones.
void MainDialogRefreshFacet::BuildStatusBarAndPanel()
{
    // The spectrum display with its floor.
    spectrumDisplay = std::make_unique<LSndSpectrumDisplay>();
    // The stored floor is used, or -90 when the setting is absent.
    spectrumDisplay->SetRangeLow(ReadSettingInt("FreqSpectrum", "MinDB", -90));
    levelMeter = std::make_unique<LDBDisplayHorizontal>(false);
    playerPanel = std::make_unique<KRPlayerPanel>();
    if (!window_.view)
        return;
    // The window's own paint controls (status bar, meters, panel) draw only
    // in an open window; nothing else marks the main window open.
    window_.isOpen = true;
    AddHostWithTip(&window_, kSpectrumDisplayId, "Spectrum Analyzer Display");
    // The host has to be there before the display is attached to its id.
    spectrumDisplay->Attach(&window_, kSpectrumDisplayId);
    // Time fields and the magnifier; their painters bind to these hosts.
    AddHostWithTip(&window_, kTimeFieldId, nullptr);
    AddHostWithTip(&window_, kMagnifierId, "Magnifier Tool");
    AddHostWithTip(&window_, kTimeQuadId, nullptr);
    facets_.events.AttachTimeDisplays();

    // Status bar: six parts until the layout sets their widths.
    if (!window_.statusBar.Exists())
        window_.statusBar.Create(window_.view.get());
    // Placeholder edges: PlaceBottomBand replaces them with the computed ones and passes the same
    // count of six.
    const int edges[6] = {1, 2, 3, 4, 5, -1};
    window_.statusBar.SetParts(6, edges);
    SetPartIconImage(window_.statusBar, 1, pictures::kSampleRatePart);
    SetPartIconImage(window_.statusBar, 2, pictures::kChannelsPart);
    // Parts 3 and 4 get their icons only when their feature variant is on; the parts themselves
    // exist either way.
    if (IsFeatureVariantOn("WOJb"))
        SetPartIconImage(window_.statusBar, 3, pictures::kKeyPart);
    if (IsFeatureVariantOn("VTti"))
        SetPartIconImage(window_.statusBar, 4, pictures::kTempoPart);
    LVolumeSlider::Create(&window_, kVolumeSliderId);
    // Looked up after Create and possibly null, which is why the slider steps below are guarded.
    platform::View* slider = LControl::Find(window_.view.get(), kVolumeSliderId);
    LGuiIcon speaker;
    speaker.LoadNamed(std::to_string(pictures::kVolumePart).c_str());
    // The icon carries the sound settings command, the one HandleFurnitureCommand answers.
    window_.statusBar.SetPartIcon(5, speaker, kSoundSettingsCommand, 0, slider);
    window_.statusBar.SetPartToolTip(5, "Open Sound Settings");
    if (slider) {
        window_.statusBar.SetVolumeSlider(slider, 5);
        LVolumeSlider::Initialize(&window_, kVolumeSliderId);
        slider->SetToolTip("Volume");
    }
    char product[64];
    // A longer text is cut at 63 characters and still ends in a null.
    snprintf(product, sizeof product, "Klangor %s", kProgramVersionText);
    window_.statusBar.SetPartText(product, 0);

    // The level meter's host.
    AddHostWithTip(&window_, kLevelMeterId, nullptr);

    // The player panel.
    playerPanel->Create(&window_, kPlayerPanelControlId);
}

// Describes the transport buttons, creates them and colours two of them, then makes the empty tab
// and tool-window buttons. It needs the panel from BuildStatusBarAndPanel and returns at once
// without it.
void MainDialogRefreshFacet::BuildPlayerPanelButtons()
{
    if (!playerPanel)
        return;
    KRPlayerPanel& panel = *playerPanel;
    panel.SetButtonInfo(111, "Play (Space)", 130);
    panel.SetButtonInfo(113, "Stop (Esc)", 0);
    panel.SetButtonInfo(112, "Turn scrub on or off (F6)", 0);
    panel.SetButtonInfo(118, "Record (F5)", 150);
    panel.SetButtonInfo(114, "Go to Start", 0);
    panel.SetButtonInfo(117, "Go to End", 0);
    char text[128];
    snprintf(text, sizeof text, "Turn loop on or off (%s)", "Ctrl+Alt+R");
    panel.SetButtonInfo(119, text, 0);
    snprintf(text, sizeof text, "Rewind (%s)", "\u2190");
    panel.SetHoldButtonInfo(115, 44, 45, text);
    snprintf(text, sizeof text, "Forward (%s)", "\u2192");
    panel.SetHoldButtonInfo(116, 42, 43, text);
    // Comes after every button has its description and before the colours, which are set by button
    // id.
    panel.CreateButtons();
    const bool light = IsFeatureVariantOn("Xcqd");
    panel.SetButtonColour(118, light ? LRGBColor::FromBytes(245, 109, 111) : LRGBColor::FromBytes(212, 0, 0));
    panel.SetButtonColour(111, light ? LRGBColor::FromBytes(157, 232, 145) : LRGBColor::FromBytes(0, 128, 0));

    // Document-tab and tool-window buttons; their pictures come later.
    if (!window_.view)
        return;
    // Ids 400 to 445 are 46 buttons and 200 to 207 are eight more. Ids already in the view are
    // skipped, so running this again makes no duplicates.
    for (int32_t id = 400; id <= 445; ++id)
        if (!LControl::Find(window_.view.get(), id))
            LButton::CreateCoolTextButton(&window_, id, "");
    for (int32_t id = 200; id <= 207; ++id)
        if (!LControl::Find(window_.view.get(), id))
            LButton::CreateCoolTextButton(&window_, id, "");
}

// Gives the tab and tool-window buttons their pictures, texts and right-click menu command.
// BuildPlayerPanelButtons should have made the buttons first; of all these ids, only 210 is
// created here.
void MainDialogRefreshFacet::BuildTabButtons()
{
    if (!window_.view)
        return;
    auto setImage = [this](int32_t id, int image) {
        // The cast yields null for a missing control or one of another class, so such an id is
        // passed over quietly.
        if (auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(window_.view.get(), id)))
            b->setImageWithResourceID(image);
    };
    // 445 stays as it was made.
    for (int32_t id = 400; id <= 444; ++id) {
        setImage(id, pictures::kApplicationIcon);
        LButton::SetRightClickCommand(&window_, id, kTabMenuCommand);
    }
    if (!LControl::Find(window_.view.get(), 210))
        LButton::CreateCoolTextButton(&window_, 210, "");
    setImage(210, 697);
    // Image 0 means no picture: button 205 gets its text and right-click command but setImage is
    // not called for it.
    static const struct
    {
        int32_t id;
        const char* text;
        int image;
    } kToolWindows[] = {
        {200, "Bookmark List", 878},
        {201, "Region List", 878},
        {202, "Temporal Frequency Analysis", 2018},
        {203, "Frequency Analysis", 2010},
        {204, "Effect Chain", 880},
        {205, "Navigate Speech", 0},
        {206, "History Manager", 879},
        {207, "Live Frequency Analysis", 2010},
    };
    for (const auto& w : kToolWindows) {
        LButton::SetText(window_.view.get(), w.id, w.text);
        if (w.image)
            setImage(w.id, w.image);
        LButton::SetRightClickCommand(&window_, w.id, kTabMenuCommand);
    }
}

// Stores the volume and passes it on. The slider is not moved here; ApplyStoredVolume does that.
void MainDialogRefreshFacet::SetPlayerVolumeDb(int8_t db)
{
    playerVolumeDb = db;
    if (playerVolumeSeam)
        playerVolumeSeam(&window_, db);
}

// Counts the buttons the panel has created; 0 before there is a panel.
int MainDialogRefreshFacet::TransportButtonCount() const
{
    return playerPanel ? int(playerPanel->created.size()) : 0;
}

// Brings the saved volume to the field, the slider and the seam, then resets the level meter. It
// should follow BuildStatusBarAndPanel, which makes the slider and the meter's host.
void MainDialogRefreshFacet::ApplyStoredVolume()
{
    const int stored = ReadSettingInt("Player", "Volume", 0);
    // Held to what int8_t can carry before the cast below. A stored 300 becomes 127, where a bare
    // cast would turn it into 44.
    const int db = std::clamp(stored, -127, 127);
    playerVolumeDb = int8_t(db);
    if (window_.view)
        LVolumeSlider::SetLevel(window_.view.get(), kVolumeSliderId,
                                VolumeSliderLevel(db, volumeMinimumDb, volumeMaximumDb));
    // Told even when there is no view and so no slider to move.
    if (playerVolumeSeam)
        playerVolumeSeam(&window_, playerVolumeDb);
    // The meter with its limiter lamp, cleared to one silent channel.
    if (levelMeter && window_.view && LControl::Find(window_.view.get(), kLevelMeterId)) {
        levelMeter->Attach(&window_, kLevelMeterId);
    }
    // The levels are cleared whether or not the meter found a host to attach to.
    if (levelMeter) {
        levelMeter->levels.count = 1;
        levelMeter->levels.levels[0] = LdB<signed char>(LdB<signed char>::kSilence);
        levelMeter->Redraw();
    }
}

// True means the command was handled here; false leaves it to the caller to try elsewhere.
bool MainDialogRefreshFacet::HandleFurnitureCommand(int command)
{
    if (command == kSoundSettingsCommand) {
        facets_.viewCommands.OpenSoundSettings();
        return true;
    }
    return false;
}

// The bottom band under the document area: player panel, time fields,
// magnifier, spectrum and level meter, and the status bar's part edges, as
// the layout computed them.
void MainDialogRefreshFacet::PlaceBottomBand(const MainLayoutResult& r)
{
    // Handled before the panel check, so the status bar follows the layout even without a player
    // panel. The edges are set before the embedded controls are laid out, since the volume slider
    // sits in part 5.
    if (window_.statusBar.Exists()) {
        window_.statusBar.SetParts(6, r.edges);
        window_.statusBar.LayoutEmbeddedControls();
    }
    // Without the panel's host view none of the band's controls are moved or hidden.
    if (!window_.view || !playerPanel || !playerPanel->HostView())
        return;
    // All controls in the band share this top and height; only x and width differ. A band at 700
    // with a margin of 4 puts them at 704.
    const int top = r.bandTop + r.margin, h = r.buttonHeight;
    // Places are relative to the band: with bandX 10 and p.x 200 the control goes to 210. A hidden
    // control is not moved and keeps its old place until it is shown again.
    auto place = [&](platform::View* v, const MainLayoutPlace& p, bool shown) {
        if (!v)
            return;
        v->SetHidden(!shown);
        if (shown)
            window_.PlaceSubview(v, r.bandX + p.x, top, p.width, h);
    };
    // The panel and the cursor time field follow statusShown, while the other controls follow the
    // shown flag of their own place.
    place(playerPanel->HostView(), r.panel, r.statusShown);
    // Comes after the placing so that the panel reads its host's new size.
    playerPanel->UpdateFromHost();
    place(LControl::Find(window_.view.get(), kTimeQuadId), r.quad, r.quad.shown);
    place(LControl::Find(window_.view.get(), kTimeFieldId), r.cursor, r.statusShown);
    place(LControl::Find(window_.view.get(), kMagnifierId), r.magnifier, r.magnifier.shown);
    // Must be read before the spectrum is placed, because placing it changes the hidden state that
    // is compared below. It is false when the display has no view.
    const bool spectrumWasShown = spectrumDisplay && spectrumDisplay->view && !spectrumDisplay->view->IsHidden();
    place(LControl::Find(window_.view.get(), kSpectrumDisplayId), r.spectrum, r.spectrum.shown);
    place(LControl::Find(window_.view.get(), kLevelMeterId), r.meter, r.meter.shown);
    if (spectrumDisplay && spectrumDisplay->view) {
        spectrumDisplay->UpdateSizeFromView();
        // Enable is called only when visibility changed, so a mere resize does not switch the
        // display on or off again.
        if (r.spectrum.shown != spectrumWasShown)
            spectrumDisplay->Enable(r.spectrum.shown);
    }
    // The meter takes its size from the view placed above, then reacts to it in OnSize.
    if (levelMeter && levelMeter->view) {
        levelMeter->UpdateSizeFromView();
        levelMeter->OnSize();
    }
}

int MainDialogRefreshFacet::VisibleToolBarTab()
{
    // -1 stands for no tool bar yet.
    return toolBarModel ? toolBarModel->currentTab : -1;
}

bool MainDialogRefreshFacet::IsTranscriptThemeVariant()
{
    return IsTranscriptThemeVariantOn();
}
