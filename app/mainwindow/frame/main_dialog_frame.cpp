// The main window's editor-frame services: help topics, the player band's
// background, loop and speed checks, region renames, showing new windows.

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_video_export_facet.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/editing/region_list_refresh.h"
#include "app/mainwindow/events/message_bar_kind.h"

#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "editor/files/file_names.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/tabbed_tool_bar.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/paint/paint_context.h"

#include <strings.h>

#include <cmath>
#include <string>

// The window's background: the band behind the player panel.
class KRMainBackgroundPainter : public LPaintControlPrePaint
{
public:
    explicit KRMainBackgroundPainter(MainDialogFrameFacet* owner) : owner_(owner) {}
    void PaintContent(LPaintContext& context) override { owner_->PaintBackground(context); }

private:
    // Not owned. The facet itself holds the painter in backgroundPainter, so the owner outlives
    // it.
    MainDialogFrameFacet* owner_;
};

namespace {

// Used both to create the host view and to find it again, so no other control of the window may
// share it.
constexpr int32_t kBackgroundPainterId = 11098;

// "Settings"/"PlaySpeed" index into the speed commands.
const int32_t kPlaySpeedCommands[9] = {3033, 3034, 3003, 3004, 3035, 3005, 3036, 3037, 3038};

// The search resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop: "a.wav" to "aa.wav" turns "a.wav 1" into "aa.wav 1" and stops. An empty search text
// would match everywhere, so it changes nothing.
void ReplaceAll(std::string* text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
        text->replace(at, from.size(), to);
}

} // namespace

// The references are kept, not copies, so what they name must outlive the facet. The region list
// and the project writer are held as a reference and also as a pointer; the refresh after a region
// rename goes through the pointer.
MainDialogFrameFacet::MainDialogFrameFacet(LDocumentHostMainWindow& window, KREditorFrame& frame,
                                           MainDialogFrameHost& host, MainDialogDocuments& documents,
                                           MainDialogDispatchFacet& dispatch, Wizards wizards,
                                           MainDialogToolEventsFacet& toolEvents, MainDialogMessageBarKind& messageBar,
                                           MainDialogRegionList& regionList, MainDialogRefreshFacet& refresh,
                                           MainDialogProjectFileWriter& projectWriter)
    : window_(window), frame_(frame), host_(host), documents_(documents), dispatch_(dispatch), wizards_(wizards),
      toolEvents_(toolEvents), messageBar_(messageBar), shownRegionList_(regionList), regionList_(&regionList),
      refresh_(refresh), shownProjectWriter_(projectWriter), projectWriter_(&projectWriter)
{
}

MainDialogFrameFacet::~MainDialogFrameFacet() = default;

// The setting holds an index from 0 to 8, not a command. A missing setting reads as 3, which gives
// command 3004; a stored 12 also gives 3004 and is overwritten with 3.
int32_t GetPlaySpeedCommandId()
{
    int32_t index = ReadSettingInt("Settings", "PlaySpeed", 3);
    if (index < 0 || index > 8) {
        // A stored index out of range is put right, not only read as normal.
        index = 3;
        WriteSettingInt("Settings", "PlaySpeed", index);
    }
    return kPlaySpeedCommands[index];
}

// The first running wizard in this order picks the topic, so a batch conversion wins over an open
// noise wizard. With none running the help opens at its index.
void MainDialogFrameFacet::ShowHelp()
{
    const char* topic = "index";
    if (wizards_.batch.runningBatchConverter)
        topic = "batch";
    else if (wizards_.noise.noiseWizardWindow)
        topic = "noisereduction";
    else if (wizards_.ringtone.ringtoneWizardRunning)
        topic = "createringtone";
    else if (wizards_.video.videoExportRunning)
        topic = "exportvideo";
    OpenHelpTopic(topic);
}

void MainDialogFrameFacet::PaintBackground(LPaintContext& context)
{
    // Works in device pixels, measuring up from the bottom edge. At scale 2 and height 800 the
    // band is 104 high; a status bar takes another 60, so the band starts at 800 - 104 - 60 = 636.
    int width = 0, height = 0;
    context.GetPixelSize(&width, &height);
    // Without a view the scale comes from the paint context instead.
    const double s = window_.view ? GetBackingScaleFactor(window_.view.get()) : context.view.backingScale;
    const int band = int(std::trunc(52 * s));
    int y = height - band;
    if (window_.statusBar.Exists())
        y -= int(std::trunc(30 * s));
    // The character height is already in pixels, so it is not multiplied by the scale; 16 gives
    // 38.
    if (window_.messageBar.IsShown())
        y -= int(std::trunc(2.375 * window_.charHeightPixels + 0.5));
    const float left = float(std::trunc(window_.documentArea.x * s));
    context.FillRectRGBA(0x4100, 0x4300, 0x4C00, 255, left, float(y), float(width), float(band));
    // (0.1294, 0.1333, 0.1412) rounded to bytes.
    context.SetStrokeColour(LRGBColor::FromBytes(33, 34, 36), 255);
    context.ApplyStrokeStyle(nullptr, 1);
    context.DrawLine(int(left), y, width, y);
}

// Can be called again on every layout: the host view and painter are made on the first call, and
// later calls only restore the stacking order and the size. If the host cannot be made, nothing is
// kept and the next call tries again.
void MainDialogFrameFacet::LayoutBackgroundPainter()
{
    platform::Ref<platform::View>& view = window_.view;
    if (!view)
        return;
    platform::View* host = LControl::Find(view.get(), kBackgroundPainterId);
    if (!host) {
        AddPaintControlHost(&window_, kBackgroundPainterId);
        host = LControl::Find(view.get(), kBackgroundPainterId);
        if (!host)
            return;
        // Clicks and drops go on to the window's own view.
        if (auto* impl = dynamic_cast<LCocoaPaintControlImpl*>(host))
            impl->SetIgnoresMouseEvents(true);
        backgroundPainter = std::make_unique<KRMainBackgroundPainter>(this);
        backgroundPainter->Attach(&window_, kBackgroundPainterId);
    }
    // Behind everything else.
    if (!view->Subviews().empty() && view->Subviews().front().get() != host) {
        // Holds a reference across the move, so the host stays alive even if its parent lets go of
        // it on the way.
        platform::Ref<platform::View> keep(host);
        view->AddSubview(keep.get(), platform::View::Place::Below);
    }
    // Only a top-level window leaves room for the toolbar. With a toolbar of 50 and a height of
    // 700 the host sits at 50 and is 650 high.
    const int toolbar = window_.isTopLevel ? GetToolbarHeight(view.get()) : 0;
    int width = 0, height = 0;
    window_.GetSize(&width, &height);
    window_.PlaceSubview(host, 0, toolbar, width, height - toolbar);
    backgroundPainter->UpdateSizeFromView();
    host->SetNeedsDisplay();
}

// The flag, the menu and the tool bar change together, so callers should not set loopPlay alone.
// The tool bar may not exist; the menu item is set regardless.
void MainDialogFrameFacet::SetLoopPlay(bool on)
{
    loopPlay = on;
    window_.CheckMenuItem(119, on);
    if (window_.toolBar)
        window_.toolBar->CheckButton(119, on);
}

// The nine speed commands lie in two separate number ranges, so both groups get the same command:
// 3004 falls inside the second and outside the first.
void MainDialogFrameFacet::UpdatePlaySpeedChecks()
{
    const int32_t command = GetPlaySpeedCommandId();
    window_.CheckMenuRadioItem(3033, 3038, command);
    window_.CheckMenuRadioItem(3003, 3005, command);
}

void MainDialogFrameFacet::PlayFromCursor()
{
    host_.Play(-1);
}

bool MainDialogFrameFacet::IsPlaying()
{
    return host_.IsPlayerPlaying();
}

// A recorder that is only waiting (state 1) does not count, unless recordingInProgress is set.
bool MainDialogFrameFacet::IsRecording()
{
    return host_.RecorderState() == 2 || recordingInProgress;
}

// Takes full paths and compares only their last parts, so renaming "/x/take.wav" to "/x/final.wav"
// reaches regions that name "take.wav". A null path does nothing.
void MainDialogFrameFacet::RenameProjectFile(const char* newPath, const char* oldPath)
{
    if (newPath && oldPath)
        RenameFileInRegions(GetFileNamePart(newPath), GetFileNamePart(oldPath));
}

void MainDialogFrameFacet::RenameFileInRegions(const char* newName, const char* oldName)
{
    // Regions name their file without its folder.
    if (!newName || !oldName || !oldName[0])
        return;
    bool changed = false;
    for (RegionNode& region : frame_.EditorProject().GetProject()->regions) {
        // File names are matched without regard to case.
        if (strcasecmp(region.fileName.c_str(), oldName) != 0)
            continue;
        region.fileName = newName;
        // The region's own name often carries the file name, so "take.wav 2" becomes "final.wav
        // 2".
        ReplaceAll(&region.name, oldName, newName);
        changed = true;
    }
    // One refresh after the loop, however many regions changed, and none when no region matched.
    if (changed)
        regionList_->RefreshRegionListDialog();
}

// Takes ownership even on failure: a window refused by the open-file limit is destroyed on return.
// Cascading comes before the window is attached and tiling after it, so only the tiling includes
// the new one.
bool MainDialogFrameFacet::AddFileWindow(std::unique_ptr<KRFileWindow> window)
{
    if (!window || !documents_.CheckOpenFileLimit())
        return false;
    char arrange[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", arrange);
    // Off unless set: an empty value or one starting with "0" leaves the windows as they are.
    const bool autoArrange = arrange[0] != 0 && arrange[0] != '0';
    if (autoArrange)
        host_.CascadeFileWindows();
    documents_.AttachFileWindow(std::move(window));
    // Runs after the attach, so the views already see the new file.
    frame_.EditorViews().UpdateFileDependentViews(true);
    if (autoArrange)
        host_.TileHorizontally();
    char silence[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", "", silence);
    // The opposite default to the arrangement: a missing setting reads as empty and the detection
    // runs; only a leading "0" turns it off.
    if (silence[0] != '0')
        frame_.EditorTools().RunSilenceDetection();
    return true;
}

bool MainDialogFrameFacet::ShowNewFileWindow(std::unique_ptr<KRFileWindow> window)
{
    if (!AddFileWindow(std::move(window)))
        return false;
    frame_.Normalize(true);
    return true;
}

// Kind and text are recorded even when there is no view to show them in, so later checks of the
// kind see this notice. The bar itself is created on first use.
void MainDialogFrameFacet::ShowMessageBarNotice(const char* text, const char* link, int32_t command, int32_t kind)
{
    messageBar_.SetMessageBarKind(kind);
    dispatch_.lastMessageBarText = text;
    if (!window_.view)
        return;
    if (!window_.messageBar.BarView())
        window_.messageBar.Create(&window_);
    window_.messageBar.Show(text, link, command, nullptr, -1, nullptr, -1, 11001, 0);
}

// Kind 14 marks this notice for others that check the bar, and its "Audio Options" link carries
// command 9096.
void MainDialogFrameFacet::ShowLowDiskSpaceMessage()
{
    ShowMessageBarNotice(
        "You are running out of disk space. You can change your working folder to a different "
        "drive to load files or make changes to the currently open files.",
        "Audio Options", 9096, 14);
}

// Does nothing visible when the tool bar model is missing or the tab is outside 0 to TabCount() -
// 1. A null text is treated as empty.
void MainDialogFrameFacet::ShowToolbarButtonCallout(int command, int tab, const char* text)
{
    // The request is kept (what was asked for, shown or not).
    toolbarCallouts.push_back({command, text ? text : ""});
    LTabbedToolBarModel* toolBarModel = refresh_.toolBarModel.get();
    if (!toolBarModel || tab < 0 || tab >= toolBarModel->TabCount())
        return;
    // The button's tab is brought to the front before the bubble is placed on it. It stays
    // selected even if the button turns out to be hidden or absent and no bubble appears.
    if (toolBarModel->currentTab != tab)
        toolBarModel->SelectTab(tab);
    const LTabbedToolBarButton* button = toolBarModel->FindButton(command, tab);
    if (button && !button->hidden)
        toolBarModel->ShowBubbleAtButtonItem(button, text ? text : "");
}
