// Play speeds with the play button's texts, clip-type classification, and
// the two steps before a take starts from the Record command: the floating
// Record Settings window and the start of recording with its tutorial hint
// (main_dialog_record.cpp).

#include "app/mainwindow/commands/view_speed_commands.h"

#include "app/mainwindow/main_dialog.h"

#include "audio/analysis/type_analyzer.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/filewindow/file_window.h"
#include "editor/furniture/options/record_page.h"
#include "editor/furniture/player/player_panel.h"
#include "platform/ui/window.h"
#include "playback/devices/audio_devices.h"
#include "playback/devices/device_lists.h"
#include "playback/devices/record_device_setting.h"
#include "playback/transport/transport_figures.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/dialogs/dialog_services.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

// Writes both strings on every path, so neither pointer may be null. The index, not the factor,
// picks the number of decimals: a factor of 1.25 would read "1.25x" in the two-decimal case but
// "1.2x" in the one-decimal cases. A changed factor in PlaySpeedFactor therefore needs its case
// here checked too.
void PlayButtonTexts(int32_t index, std::string* longText, std::string* shortText)
{
    const double speed = PlaySpeedFactor(index);
    char text[64], compact[32];
    switch (index) {
    case 4:
        snprintf(text, sizeof text, "Play Speed %1.2fx", speed);
        snprintf(compact, sizeof compact, "%1.2fx", speed);
        break;
    case 0:
    case 1:
    case 2:
    case 5:
        snprintf(text, sizeof text, "Play Speed %1.1fx", speed);
        snprintf(compact, sizeof compact, "%1.1fx", speed);
        break;
    case 6:
    case 7:
    case 8:
        // int() cuts the fraction off, so these indices need whole factors: 2.0 gives "Play Speed
        // 2x", and 2.5 would read the same.
        snprintf(text, sizeof text, "Play Speed %dx", int(speed));
        snprintf(compact, sizeof compact, "%dx", int(speed));
        break;
    default:
        snprintf(text, sizeof text, "%s", "Play (Space)");
        // Index 3 and any index outside 0-8 end here. The array starts uninitialised, so the
        // terminator is needed before it is copied to shortText as an empty string.
        compact[0] = 0;
        break;
    }
    *longText = text;
    *shortText = compact;
}

// Needs an existing view. The sizes of 10 given to the controls are placeholders; the Layout call
// at the end puts each control in its place.
void KRRecordSettingsWindow::Create()
{
    if (!LWindow::view)
        return;
    platform::View* v = LWindow::view.get();
    SetTitle("Record Settings");
    LTextStatic::CreateAt(this, kRecordPopupDeviceLabel, "Device:", {}, 0, 0, 10, 10);
    LPullDownList::CreateAt(this, kRecordPopupDevices, 0, 0, 10);
    LTextStatic::CreateAt(this, kRecordPopupInputLabel, "Input:", {}, 0, 0, 10, 10);
    LPullDownList::CreateAt(this, kRecordPopupInputs, 0, 0, 10);
    LHyperLink::CreateAt(this, kRecordPopupListenLink, "Click here to enable listening while recording", "",
                         0, 0, 0, 10, 10);
    LHyperLink::CreateAt(this, kRecordPopupSettingsLink, "Click here to open Settings - Record Tab", "", 0, 0,
                         0, 10, 10);
    LButton::CreateCheckBox(this, kRecordPopupDontShow, "Do not show this again", 0, 0, 10, 10);
    KRRecordDeviceChoice stored;
    ReadRecordDeviceSetting(&stored);
    // Filled before the two selection commands are attached below, so no command is set on the
    // lists while the stored choice goes in.
    FillRecordDeviceLists(this, kRecordPopupDevices, kRecordPopupInputs, stored);
    LPullDownList::SetSelectionChangeCommand(v, kRecordPopupInputs, kRecordPopupInputChanged);
    LPullDownList::SetSelectionChangeCommand(v, kRecordPopupDevices, kRecordPopupDeviceChanged);
    // Without an address a click sends the link's own id.
    LHyperLink::SetURL(v, kRecordPopupListenLink, "");
    LHyperLink::SetURL(v, kRecordPopupSettingsLink, "");
    int width = 0, height = 0;
    GetSize(&width, &height);
    Layout(width, height);
}

// All measures follow the font. With characters 8 wide and 16 high, a row r is 20, the label
// column l 80 and the gap g 15; at width 480 the lists start at x = 110 and are 355 wide, ending
// one gap before the right edge. The rows then lie at y = 15, 50, 85, 120 and 170. The height goes
// unused because OnSize keeps it fixed.
void KRRecordSettingsWindow::Layout(int32_t width, int32_t)
{
    if (!LWindow::view)
        return;
    const float cw = charWidthPixels, ch = charHeightPixels;
    const int r = int(ch * 1.23f + 0.5f), l = int(cw * 10 + 0.5f), g = int(ch * 0.94f + 0.5f);
    const int listWidth = width - l - 3 * g, fullWidth = width - 2 * g;
    const int x = g;
    int y = g;
    MoveControl(this, kRecordPopupDeviceLabel, x, y, l, r);
    MoveControl(this, kRecordPopupDevices, x + l + g, y, listWidth, r);
    y += r + g;
    MoveControl(this, kRecordPopupInputLabel, x, y, l, r);
    MoveControl(this, kRecordPopupInputs, x + l + g, y, listWidth, r);
    y += r + g;
    MoveControl(this, kRecordPopupListenLink, x, y, fullWidth, r);
    y += r + g;
    MoveControl(this, kRecordPopupSettingsLink, x, y, fullWidth, r);
    y += r + 2 * g;
    MoveControl(this, kRecordPopupDontShow, x, y, fullWidth, r);
}

bool KRRecordSettingsWindow::ApplySelection()
{
    platform::View* v = LWindow::view.get();
    if (!v)
        return false;
    // A negative index means no selection. Both error exits come before the write, so an invalid
    // choice leaves the stored setting as it was.
    const int device = LPullDownList::GetSelectedIndex(v, kRecordPopupDevices);
    if (device < 0) {
        ShowControlBubbleTip(this, &bubbleTip, kRecordPopupDevices, "Invalid Recording Device");
        return false;
    }
    const int inputs = LPullDownList::GetItemCount(v, kRecordPopupInputs);
    const int input = LPullDownList::GetSelectedIndex(v, kRecordPopupInputs);
    // An empty input list is accepted and stored as channel 0 below; a missing selection is an
    // error only when there are inputs to choose from.
    if (inputs > 0 && input < 0) {
        ShowControlBubbleTip(this, &bubbleTip, kRecordPopupInputs, "Invalid Recording Input");
        return false;
    }
    KRRecordDeviceChoice choice;
    choice.deviceIndex = device;
    // Stereo comes from the device and not from the input list: a device with 2 channels stores 1,
    // one with a single channel stores 0.
    choice.stereo = GetRecordDeviceChannelCount(device) > 1 ? 1 : 0;
    choice.channel = inputs > 0 ? input : 0;
    WriteRecordDeviceSetting(choice);
    return true;
}

// The check box is looked up first because this also runs while the window is being torn down;
// without the view or the control the setting keeps its value. The box and the setting are
// opposites: checked stores "0", which makes ShowRecordSettingsWindow return at once.
void KRRecordSettingsWindow::StoreShowSetting()
{
    if (LWindow::view && LControl::Find(LWindow::view.get(), kRecordPopupDontShow))
        WriteSettingString(kSettingsCurrentUser, "Settings", "bShowRecordingSettingsDialog",
                           LButton::GetState(LWindow::view.get(), kRecordPopupDontShow) == 1 ? "0" : "1");
}

// Only hides the window. The object stays in recordSettingsWindow with its controls, and the next
// ShowRecordSettingsWindow shows the same one again.
void KRRecordSettingsWindow::Dismiss()
{
    StoreShowSetting();
    SavePlacement("Record Settings");
    LWindow::Show(this, false);
}

// Both saves come before the base class's OnDestroy, because StoreShowSetting reads the check box
// through the view. After an earlier Dismiss they simply write the current state once more.
void KRRecordSettingsWindow::OnDestroy()
{
    StoreShowSetting();
    SavePlacement("Record Settings");
    LWindow::OnDestroy();
}

// Command 3006, listed as Stop in the command table, goes to the main window before the device or
// input setting is rewritten and before the Settings link is followed. Commands not handled here
// go on to the base class.
void KRRecordSettingsWindow::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kRecordPopupListenLink:
        RunListenWhileRecordingDialog(LWindow::view.get());
        break;
    case kRecordPopupSettingsLink:
        // A missing guard counts as blocked. In each of these cases nothing is stopped and the
        // window stays open.
        if (!owner || !safeRecord || safeRecord->IsBlockedBySafeRecordMode())
            break;
        owner->OnCommand(3006, 0);
        if (owner->view)
            PostCommandToView(owner->view.get(), 9092);
        Dismiss();
        break;
    case kRecordPopupInputChanged:
        if (owner)
            owner->OnCommand(3006, 0);
        ApplySelection();
        break;
    case kRecordPopupDeviceChanged:
        if (owner)
            owner->OnCommand(3006, 0);
        // The inputs still belong to the previous device and must be refilled first:
        // ApplySelection reads the input count and selection from that list and would otherwise
        // store the new device with an old channel.
        LPullDownList::FillRecordChannels(this, kRecordPopupDevices, kRecordPopupInputs);
        ApplySelection();
        break;
    default:
        LWindow::OnCommand(command, extraDetail);
        break;
    }
}

// Returns true only for the key it has used up. The window receives keys because
// ShowRecordSettingsWindow sets it as the key handler of its view.
bool KRRecordSettingsWindow::OnKeyDown(LKey key)
{
    constexpr uint8_t kVkEscape = 0x35;
    if (key.KeyCode() != kVkEscape)
        return false;
    Dismiss();
    return true;
}

void KRRecordSettingsWindow::OnSize(int32_t clientWidth, int32_t clientHeight)
{
    // Equal minimum and maximum heights leave only the width resizable, and the width limits are
    // read back and kept. While fixedHeight is still 0, during creation, no limit is set.
    if (nsWindow && fixedHeight > 0) {
        platform::Size min = nsWindow->MinSize(), max = nsWindow->MaxSize();
        min.height = max.height = fixedHeight;
        nsWindow->SetMinSize(min);
        nsWindow->SetMaxSize(max);
    }
    Layout(clientWidth, clientHeight);
}

// The order matters: without an active file or a prepared recorder it returns before the setting
// is written, so a refused command leaves the stored speed and the button alone. Play comes after
// the write and the new label.
void MainDialogEditCommandsFacet::SetPlaySpeedCommand(int32_t index)
{
    if (!documents_.HasActiveAudioFile()) {
        facets_.dispatch.OpenFilePrompt().ShowOpenFileFirstPrompt(-1);
        return;
    }
    if (!facets_.play.PrepareRecorderForPlay(true))
        return;
    facets_.play.WritePlaySpeedSetting(index);
    std::string text, compact;
    // The text is made from the stored value rather than from the argument, so the button shows
    // what was really kept. Without a stored value the default 3 gives "Play (Space)".
    PlayButtonTexts(ReadSettingInt("Settings", "PlaySpeed", 3), &text, &compact);
    if (KRPlayerPanel* playerPanel = facets_.refresh.playerPanel.get()) {
        playerPanel->SetButtonTexts(111, text.c_str(), compact.c_str());
        // The new label may want a wider button, and the band follows.
        int width = 0, height = 0;
        window_.GetSize(&width, &height);
        window_.LayoutFrame(width, height);
    }
    host_.Play(-1);
    frame_.EditorWindowNotes().UpdatePlaySpeedChecks();
    RecordUsageChoice("PlaySpeed", index);
}

// Marks the analysis data of the clip under the cursor. The type is written under the segment's
// cache id and not under its place in the file, and both views are then told the same id and
// redrawn.
void MainDialogEditCommandsFacet::SetClipTypeCommand(uint32_t type)
{
    KRFileWindow* window = facets_.layout.ActiveAudioFileWindow();
    if (!window || !window->Document())
        return;
    KREditDocument& d = *window->Document();
    // The segment of the edit list under the cursor.
    LSoundTime position = 0;
    const LCutListSegment* under = nullptr;
    for (const LCutListSegment& segment : d.sound.GetSegments()) {
        // Half-open ranges, so a cursor on a cut belongs to the later segment: with lengths 100
        // and 50, cursor 100 fails 0-100 and matches 100-150. Cursor 150, the end of the sound,
        // matches nothing, and the command returns without a change.
        if (d.cursor >= position && d.cursor < position + segment.length) {
            under = &segment;
            break;
        }
        position += segment.length;
    }
    // Silence and a cache that was never made have no analysis data to mark.
    if (!under || under->id == kNoCacheId || under->id == kSilenceCacheId)
        return;
    WriteAudioTypeClass(under->id, type);
    window->mainView.SetSegmentClipType(under->id, type);
    window->overviewView.SetSegmentClipType(under->id, type);
    window->mainView.Redraw();
    window->overviewView.Redraw();
    char name[32];
    // Each type has its own usage counter; type 2 counts under "ClipType2".
    FormatToBuffer(name, sizeof name, "ClipType%d", int(type));
    IncrementUsageCounter(name);
    if (type == 1)
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", "1");
}

// Makes the window on first use and reuses it while it is alive. The raw pointer is used
// throughout, while recordSettingsWindow owns the object.
void MainDialogEditCommandsFacet::ShowRecordSettingsWindow()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "bShowRecordingSettingsDialog", "", value);
    // Only the exact text "0" suppresses the window; a setting never written reads as "" and lets
    // it open.
    if (value[0] == '0' && value[1] == 0)
        return;
    auto* window = dynamic_cast<KRRecordSettingsWindow*>(recordSettingsWindow.get());
    // Closed by its close box: made again.
    if (window && !window->IsAlive()) {
        recordSettingsWindow.reset();
        window = nullptr;
    }
    // A window already on screen is only made floating again, so the place and size the user gave
    // it stay.
    if (window && window->nsWindow && window->nsWindow->IsVisible()) {
        SetWindowFloating(window->LWindow::view.get());
        return;
    }
    if (!IsFeatureVariantOn("SDCf"))
        return;
    const char* title = "Record Settings";
    const int width = int(60 * window_.charWidthPixels + 0.5f);
    const int height = int(20 * window_.charHeightPixels + 0.5f);
    // The new window belongs to the local pointer until it is complete. If creation fails, the
    // return destroys it and recordSettingsWindow gets nothing half made.
    if (!window) {
        auto made = std::make_unique<KRRecordSettingsWindow>();
        if (!LWindow::CreateTopLevelWindow(made.get(), width, height,
                                           platform::kStyleTitled | platform::kStyleClosable | platform::kStyleResizable,
                                           false, window_.view.get()))
            return;
        made->SetTitle(title);
        char unique[96];
        // The process id separates running copies of the program, and the clock value separates
        // windows made one after another in the same process.
        FormatToBuffer(unique, sizeof unique, "%d-%lld", int(getpid()),
                       (long long)std::chrono::steady_clock::now().time_since_epoch().count());
        char name[260];
        FormatToBuffer(name, sizeof name, "com.orvosoftware.klangor.%s_%s", title, unique);
        made->uniqueName = name;
        if (auto* base = dynamic_cast<LCocoaViewBase*>(made->LWindow::view.get()))
            base->SetKeyHandler(made.get());
        if (auto* manager = dynamic_cast<LMacWindowManager*>(made->windowManager.get()))
            manager->SetResizableHandler(made.get());
        // Set before OnSize runs below, which locks the height only when fixedHeight is above 0.
        // The two pointers must be there before the links can be used, as OnCommand tests them.
        made->fixedHeight = height;
        made->owner = &window_;
        made->safeRecord = &facets_.safeRecord;
        made->RestorePlacement(title, width, height, width / 2, height);
        made->Create();
        made->OnSize(width, height);
        window = made.get();
        // The move passes on ownership only; the address kept in window stays valid for the steps
        // below.
        recordSettingsWindow = std::move(made);
    }
    LWindow::Show(window, true);
    // Beside the player panel, just under the tool bar.
    if (platform::View* panel = LControl::Find(window_.view.get(), kPlayerPanelControlId)) {
        int x = 0, y = 0;
        window_.GetViewScreenPosition(panel, &x, &y);
        // Runs at each showing of a hidden or new window, so the position is worked out afresh
        // while the width and height it has are kept.
        const platform::Rect frame = panel->Frame();
        int w = 0, h = 0;
        window->GetFrameSize(&w, &h);
        // With y = 700, a title bar of 28, characters 16 high and h = 348, the offset is int(28 +
        // 9.44) = 37 and top is 315. With y = 300 it would be -85, and SetRect gets 0 instead.
        const int top =
            y - int(float(LWindow::GetTitleBarHeight(window_.view.get())) + 0.59f * window_.charHeightPixels) - h;
        window->SetRect(x + int(frame.width), top < 0 ? 0 : top, w, h, true);
    }
    SetWindowFloating(window->LWindow::view.get());
}
