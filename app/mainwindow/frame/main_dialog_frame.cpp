// The main window's editor-frame services: help topics, the player band's
// background, loop and speed checks, region renames, showing new windows.

#include "app/mainwindow/main_dialog.h"

#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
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
    explicit KRMainBackgroundPainter(MainDialog* owner) : owner_(owner) {}
    void PaintContent(LPaintContext& context) override { owner_->PaintBackground(context); }

private:
    MainDialog* owner_;
};

namespace {

constexpr int32_t kBackgroundPainterId = 11098;

// "Settings"/"PlaySpeed" index into the speed commands.
const int32_t kPlaySpeedCommands[9] = {3033, 3034, 3003, 3004, 3035, 3005, 3036, 3037, 3038};

void ReplaceAll(std::string* text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
        text->replace(at, from.size(), to);
}

} // namespace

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

void MainDialog::ShowHelp()
{
    const char* topic = "index";
    if (IsBatchConverterRunning())
        topic = "batch";
    else if (IsNoiseRemovalWizardRunning())
        topic = "noisereduction";
    else if (IsRingtoneDialogRunning())
        topic = "createringtone";
    else if (IsVideoExportWizardRunning())
        topic = "exportvideo";
    OpenHelpTopic(topic);
}

void MainDialog::PaintBackground(LPaintContext& context)
{
    int width = 0, height = 0;
    context.GetPixelSize(&width, &height);
    const double s = view ? GetBackingScaleFactor(view.get()) : context.view.backingScale;
    const int band = int(std::trunc(52 * s));
    int y = height - band;
    if (statusBar.Exists())
        y -= int(std::trunc(30 * s));
    if (messageBar.IsShown())
        y -= int(std::trunc(2.375 * charHeightPixels + 0.5));
    const float left = float(std::trunc(documentArea.x * s));
    context.FillRectRGBA(0x4100, 0x4300, 0x4C00, 255, left, float(y), float(width), float(band));
    // (0.1294, 0.1333, 0.1412) rounded to bytes.
    context.SetStrokeColour(LRGBColor::FromBytes(33, 34, 36), 255);
    context.ApplyStrokeStyle(nullptr, 1);
    context.DrawLine(int(left), y, width, y);
}

void MainDialog::LayoutBackgroundPainter()
{
    if (!view)
        return;
    platform::View* host = LControl::Find(view.get(), kBackgroundPainterId);
    if (!host) {
        AddPaintControlHost(this, kBackgroundPainterId);
        host = LControl::Find(view.get(), kBackgroundPainterId);
        if (!host)
            return;
        // Clicks and drops go on to the window's own view.
        if (auto* impl = dynamic_cast<LCocoaPaintControlImpl*>(host))
            impl->SetIgnoresMouseEvents(true);
        backgroundPainter = std::make_unique<KRMainBackgroundPainter>(this);
        backgroundPainter->Attach(this, kBackgroundPainterId);
    }
    // Behind everything else.
    if (!view->Subviews().empty() && view->Subviews().front().get() != host) {
        platform::Ref<platform::View> keep(host);
        view->AddSubview(keep.get(), platform::View::Place::Below);
    }
    const int toolbar = isTopLevel ? GetToolbarHeight(view.get()) : 0;
    int width = 0, height = 0;
    GetSize(&width, &height);
    PlaceSubview(host, 0, toolbar, width, height - toolbar);
    backgroundPainter->UpdateSizeFromView();
    host->SetNeedsDisplay();
}

void MainDialog::SetLoopPlay(bool on)
{
    loopPlay = on;
    CheckMenuItem(119, on);
    if (toolBar)
        toolBar->CheckButton(119, on);
}

void MainDialog::UpdatePlaySpeedChecks()
{
    const int32_t command = GetPlaySpeedCommandId();
    CheckMenuRadioItem(3033, 3038, command);
    CheckMenuRadioItem(3003, 3005, command);
}

bool MainDialog::IsPlaying()
{
    return IsPlayerPlaying();
}

bool MainDialog::IsRecording()
{
    return RecorderState() == 2 || recordingInProgress;
}

void MainDialog::RenameProjectFile(const char* newPath, const char* oldPath)
{
    if (newPath && oldPath)
        RenameFileInRegions(GetFileNamePart(newPath), GetFileNamePart(oldPath));
}

void MainDialog::RenameFileInRegions(const char* newName, const char* oldName)
{
    // Regions name their file without its folder.
    if (!newName || !oldName || !oldName[0])
        return;
    bool changed = false;
    for (RegionNode& region : project.regions) {
        if (strcasecmp(region.fileName.c_str(), oldName) != 0)
            continue;
        region.fileName = newName;
        ReplaceAll(&region.name, oldName, newName);
        changed = true;
    }
    if (changed)
        RefreshRegionListDialog();
}

bool MainDialog::AddFileWindow(std::unique_ptr<KRFileWindow> window)
{
    if (!window || !CheckOpenFileLimit())
        return false;
    char arrange[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", arrange);
    const bool autoArrange = arrange[0] != 0 && arrange[0] != '0';
    if (autoArrange)
        CascadeFileWindows();
    AttachFileWindow(std::move(window));
    UpdateFileDependentViews(true);
    if (autoArrange)
        TileHorizontally();
    char silence[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", "", silence);
    if (silence[0] != '0')
        RunSilenceDetection();
    return true;
}

void MainDialog::ShowMessageBarNotice(const char* text, const char* link, int32_t command, int32_t kind)
{
    messageBarKind = kind;
    dispatchFacet.lastMessageBarText = text;
    if (!view)
        return;
    if (!messageBar.BarView())
        messageBar.Create(this);
    messageBar.Show(text, link, command, nullptr, -1, nullptr, -1, 11001, 0);
}

void MainDialog::ShowLowDiskSpaceMessage()
{
    ShowMessageBarNotice(
        "You are running out of disk space. You can change your working folder to a different "
        "drive to load files or make changes to the currently open files.",
        "Audio Options", 9096, 14);
}

void MainDialog::ShowToolbarButtonCallout(int command, int tab, const char* text)
{
    // The request is kept (what was asked for, shown or not).
    toolbarCallouts.push_back({command, text ? text : ""});
    if (!toolBarModel || tab < 0 || tab >= toolBarModel->TabCount())
        return;
    if (toolBarModel->currentTab != tab)
        toolBarModel->SelectTab(tab);
    const LTabbedToolBarButton* button = toolBarModel->FindButton(command, tab);
    if (button && !button->hidden)
        toolBarModel->ShowBubbleAtButtonItem(button, text ? text : "");
}
