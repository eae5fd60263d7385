/*
 * Hosts one plug-in's editor above a bar of controls for choosing a plug-in, its presets and live
 * playback. A choice goes through GetOrCreateProcess, which keeps each process it makes in cache_,
 * and on to SetEffect, which opens the editor, refills the presets and fits the window. current_
 * and effect_.process point at the same cached process and change together; the owner reads the
 * second and hears of changes through posted commands. Loading a preset first stores the plug-in's
 * program, so PluginChosen can put it back. The flag for a safe closing is "0" from Create until
 * the end of OnDestroy.
 */
#include "effects/plugins/host/plugin_effect_window.h"

#include "audio/stream/sound_process.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "effects/plugins/chain/effect_chain_dialog.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/host/plugin_preset.h"
#include "effects/plugins/host/sound_plugin.h"
#include "effects/plugins/host/vst_program_files.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/plugins/vst/vst3_plugin_instance.h"
#include "effects/plugins/vst/vst_plugin_process.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/paint/picture_ids.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

static_assert(IsListedPicture(kPluginWindowLiveOnImage) && IsListedPicture(kPluginWindowLiveOffImage),
              "a live toggle picture is not in picture_table.inc");

namespace {

constexpr uint32_t kIdleTimer = 1;
constexpr uint32_t kRestoreTimer = 2;
constexpr uint32_t kIdleMs = 20;
constexpr const char* kChosenItemKey = "Chosen Item";
constexpr const char* kNoPluginSelected = "No Plugin Selected";
constexpr const char* kLoadError = "This file is corrupted or not for this plugin.";
constexpr const char* kLoadErrorTitle = "Load Presets Error";
// Program and bank images: the plug-in's unique id and version, host order.
constexpr size_t kImageIdOffset = 16;
constexpr size_t kImageVersionOffset = 20;

// The root keeps its slash: "/a/b.fxp" gives "/a", "/b.fxp" gives "/" and "b.fxp" gives an empty
// text.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

bool HasExtension(const std::string& name, const char* ext)
{
    const size_t n = name.size(), e = std::strlen(ext);
    return n > e && strcasecmp(name.c_str() + n - e, ext) == 0;
}

// Reads four bytes in host order through memcpy, as the offset need not suit an int32_t in memory.
// An image too short for the field gives 0: the version at 20 needs at least 24 bytes.
int32_t ImageField(const VSTProgramImage& image, size_t at)
{
    int32_t v = 0;
    if (image.bytes.size() >= at + 4)
        std::memcpy(&v, image.bytes.data() + at, 4);
    return v;
}

VSTPluginProcess* AsVST(LSoundPlugin* p)
{
    return dynamic_cast<VSTPluginProcess*>(p);
}

VST3PluginInstance* AsVST3(LSoundPlugin* p)
{
    VSTPluginProcess* vst = AsVST(p);
    VSTPluginInstance* instance = vst ? vst->Instance() : nullptr;
    // The kind is checked before the static_cast, which makes no check of its own. Null therefore
    // covers no plug-in, one of another kind and one that isn't loaded.
    return instance && instance->IsLoaded() && instance->GetKind() == 3
               ? static_cast<VST3PluginInstance*>(instance)
               : nullptr;
}

std::string MusicFolder()
{
    std::string folder;
    GetUserFolder(folder, LUserFolderKind::Music, "Music");
    return folder;
}

} // namespace

// ---- the host panel ----

PluginHostPanel::~PluginHostPanel()
{
    // The view goes while this class's OnDestroy can still be reached, because that is where the
    // event handler is unregistered.
    if (IsAlive())
        DestroyWindow();
}

void PluginHostPanel::Create()
{
    LTextStaticStyle centred;
    centred.alignment = 1;
    LTextStatic::CreateStyled(this, kPluginWindowPlaceholderId, "No VSTi Selected", centred);
    // The plug-in reports parameter changes to the window its editor is in.
    RegisterWindowEventHandler(this, this);
    registered_ = true;
}

void PluginHostPanel::OnDestroy()
{
    if (registered_)
        UnregisterWindowEventHandler(this);
    registered_ = false;
    LEmbeddedWindow::OnDestroy();
}

void PluginHostPanel::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    // Only message 1 is passed on; the window then checks from p1 whether it concerns the current
    // plug-in.
    if (id == 1 && owner_)
        owner_->OnMessage(id, p1, p2);
}

void PluginHostPanel::OnLayout(int, int, int width, int height)
{
    // The label is two text lines high and centred: in a panel 400 high with characters of 16 it
    // starts at 200 - 16 = 184 and ends at 216. A very low panel puts it at 0.
    MoveControl(this, kPluginWindowPlaceholderId, 0,
                std::max(0, height / 2 - RoundHalfAwayFromZero(charHeightPixels)), width,
                RoundHalfAwayFromZero(2 * charHeightPixels));
}

void PluginHostPanel::ShowPlaceholder(bool show, const char* text)
{
    if (!view)
        return;
    // A null text keeps the words already on the label.
    if (text)
        LTextStatic::SetText(this, kPluginWindowPlaceholderId, text);
    if (platform::View* label = LControl::Find(view.get(), kPluginWindowPlaceholderId))
        LControl::ShowView(label, show);
}

// ---- the owner's view of the current plug-in ----

int32_t PluginEffectWindow::CurrentEffect::RequestedChannelCount() const
{
    return process ? process->GetMaxInputChannels() : 0;
}

std::string PluginEffectWindow::CurrentEffect::PluginName() const
{
    char name[kPluginTextSize] = {};
    if (process)
        process->GetName(name, sizeof name);
    return name;
}

LSoundProcess* PluginEffectWindow::CurrentEffect::Processor()
{
    // A process that exists but can't be used counts as none, so the caller has one null test.
    return process && process->IsUsable() ? process : nullptr;
}

// ---- the window ----

PluginEffectWindow::PluginEffectWindow(bool mainWindowMode) : mainWindowMode(mainWindowMode)
{
    // The owner reaches the current plug-in through this pointer to a member. It stays the same
    // for the window's life while SetEffect changes the process behind it, and it would be wrong
    // in a copy of the window.
    plugin = &effect_;
    GetVSTSearchPaths(searchPaths);
}

// Timers stop first so that no tick meets a half-destroyed window. The plain pointers into the
// cache are cleared next, and each editor is closed before its process is deleted with the cache.
PluginEffectWindow::~PluginEffectWindow()
{
    KillAllTimers();
    if (IsAlive())
        DestroyWindow();
    effect_.process = nullptr;
    current_ = nullptr;
    for (CacheEntry& e : cache_)
        if (e.process)
            e.process->ClosePluginEditor();
    cache_.clear();
}

bool PluginEffectWindow::Open(platform::View* owner, bool liveNow)
{
    // Both are set before the window is shown, as UpdateControls picks the live picture from them
    // and PostToOwner needs the owner.
    ownerView = owner;
    live = liveNow;
    // In main window mode the call returns with the window still open, and true means it was made;
    // otherwise it runs as a modal dialog and returns that dialog's result.
    if (mainWindowMode) {
        LLayoutKeyWindow::ShowResizable(this, owner, kPluginWindowPlacement, 120, 30, 120, 12);
        return IsAlive();
    }
    return LLayoutKeyWindow::RunModalResizable(this, owner, kPluginWindowPlacement, 120, 30, 120, 12);
}

void PluginEffectWindow::PostToOwner(int32_t code, int64_t p1, int64_t p2)
{
    if (ownerView)
        PostCommandToViewWindow(ownerView, code, p1, p2);
}

void PluginEffectWindow::Create()
{
    LResizableKeyWindow::Create();
    RegisterWindowEventHandler(this, this);

    // 1. The host panel (placeholder hidden), the controls and their tips.
    hostPanel_.AttachToParent(this);
    // Create is virtual, so the call through the base still runs PluginHostPanel's version, which
    // makes the placeholder label.
    static_cast<LEmbeddedWindow&>(hostPanel_).Create();
    hostPanel_.isOpen = true;
    hostPanel_.ShowPlaceholder(false);

    LTextStatic::CreateStyled(this, kPluginWindowEffectLabelId, "Effect:", LTextStaticStyle{});
    LPullDownList::Create(this, kPluginWindowPluginListId);
    LPullDownList::SetSelectionChangeCommand(view.get(), kPluginWindowPluginListId,
                                             kPluginWindowPluginChosen);
    LButton::CreatePushButton(this, kPluginWindowRefreshId, "Refresh");
    LTextStatic::CreateStyled(this, kPluginWindowPresetLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(this, kPluginWindowPresetListId);
    LPullDownList::SetSelectionChangeCommand(view.get(), kPluginWindowPresetListId,
                                             kPluginWindowPresetChosen);
    LButton::CreatePushButton(this, kPluginWindowSavePresetId, "Save Preset");
    LButton::CreatePushButton(this, kPluginWindowLoadPresetId, "Load Preset");
    // Live and bypass exist in main window mode alone, so OnLayout, UpdateControls and SetLive
    // test the mode as well.
    if (mainWindowMode) {
        LButton::CreateCoolImageButton(this, kPluginWindowLiveId);
        LButton::CreateCheckBox(this, kPluginWindowBypassId, "Bypass Plugin", 0, 0, 10, 10);
    }
    LSeparator::Create(this, kPluginWindowSeparatorId);
    LButton::CreatePushButton(this, kCmdOK, "Apply Effect");
    LButton::SetDefaultKey(view.get(), kCmdOK);
    LButton::CreatePushButton(this, kPluginWindowCancelId, "Cancel");
    LButton::CreatePushButton(this, kPluginWindowHelpId, "Help");
    LControl::SetToolTip(this, kPluginWindowRefreshId, "Refresh VST List", nullptr, 0);
    LControl::SetToolTip(this, kPluginWindowPresetListId, "Select Factory Preset", nullptr, 0);
    LControl::SetToolTip(this, kPluginWindowSavePresetId, "Save Parameter Settings As User Preset...",
                         nullptr, 0);
    LControl::SetToolTip(this, kPluginWindowLoadPresetId, "Load Parameter Settings From User Preset...",
                         nullptr, 0);
    SetTimer(kIdleTimer, kIdleMs);

    // 2 and 3. A window left open when the program last went down (a
    // plug-in may have taken it with it) searches again instead of
    // trusting the stored list.
    if (!PluginWindowClosedSafely()) {
        Refresh();
    } else {
        LoadPluginList();
        FillPluginList();
        FillPresetList();
    }
    // Written after the test above, which would otherwise read this window's own "0" and search at
    // each opening.
    SetPluginWindowClosedSafely(false);
    // The stored plug-in is chosen from a timer, so its editor opens after Create has finished the
    // controls and the layout it is placed over.
    SetTimer(kRestoreTimer, 0);
    // Until here UpdateControls returns at once, which keeps the filling steps above from touching
    // a window half made.
    created_ = true;
    int w = 0, h = 0;
    GetSize(&w, &h);
    RelayoutToSize(w, h);
    UpdateControls();
}

void PluginEffectWindow::OnDestroy()
{
    if (live) {
        live = false;
        PostToOwner(kPluginWindowStateChanged, 0, int64_t(reinterpret_cast<intptr_t>(&live)));
    }
    // The editor sits inside the host panel, so it is closed before the panel's view goes.
    CloseEditor();
    if (hostPanel_.IsAlive())
        hostPanel_.DestroyWindow();
    KillAllTimers();
    PostToOwner(kPluginWindowClosing, 0, 0);
    userPresets_.clear();
    userPresetCount_ = 0;
    UnregisterWindowEventHandler(this);
    created_ = false;
    // Set near the end on purpose: if closing the editor brings the program down, the stored "0"
    // remains and the next window searches again.
    SetPluginWindowClosedSafely(true);
    KRVSTWindow::OnDestroy();
}

bool PluginEffectWindow::OnOK()
{
    // The owner applies the plug-in; the window takes no input meanwhile.
    if (view && view->GetWindow())
        view->GetWindow()->SetEnabled(false);
    // The pointer is turned into a KRVSTWindow pointer before it becomes a number, so the receiver
    // must turn it back into exactly that type; with several base classes the addresses can
    // differ.
    PostToOwner(kPluginWindowApply, int64_t(reinterpret_cast<intptr_t>(static_cast<KRVSTWindow*>(this))), 0);
    return true;
}

void PluginEffectWindow::UpdateControls()
{
    if (!view || !created_)
        return;
    const bool any = current_ != nullptr;
    // Without a plug-in these controls have nothing to act on. The plug-in list, "Refresh",
    // "Cancel" and "Help" stay usable so the user can still choose one or leave.
    for (int32_t id : {kCmdOK, int32_t(kPluginWindowSavePresetId), int32_t(kPluginWindowLoadPresetId),
                       int32_t(kPluginWindowBypassId), int32_t(kPluginWindowPresetListId)})
        LControl::Enable(this, id, any);
    if (mainWindowMode) {
        LControl::Enable(this, kPluginWindowLiveId, any);
        if (auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(view.get(), kPluginWindowLiveId)))
            b->setImageWithResourceID(live ? kPluginWindowLiveOnImage : kPluginWindowLiveOffImage);
    }
}

void PluginEffectWindow::EndDialog(int code)
{
    // Live ends before the dialog does, while current_ is still set; SetLive does nothing without
    // it.
    if (live)
        SetLive(false);
    KRVSTWindow::EndDialog(code);
}

void PluginEffectWindow::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kPluginWindowCancelId:
        // Cancelling is posted rather than run here, so this command has returned before the
        // window begins to close.
        PostCommand(kCmdCancel, this);
        return;
    case kPluginWindowHelpId:
        ShowHelp();
        return;
    case kPluginWindowSavePresetId:
        SavePreset();
        // Cases that break may have changed the plug-in or the live state and go on to
        // UpdateControls; those that return leave the controls as they are.
        break;
    case kPluginWindowLoadPresetId:
        LoadPreset();
        break;
    case kPluginWindowLiveId:
        SetLive(!live);
        break;
    case kPluginWindowBypassId:
        BypassChanged();
        break;
    case kPluginWindowRefreshId:
        Refresh();
        break;
    case kPluginWindowPresetChosen:
        PresetChosen();
        break;
    case kPluginWindowPluginChosen:
        PluginChosen();
        break;
    default:
        KRVSTWindow::OnCommand(command, extraDetail);
        return;
    }
    UpdateControls();
}

void PluginEffectWindow::ShowHelp()
{
    OpenHelpTopic("vst");
}

// Must agree with OnLayout, which stacks gap, row, gap, separator, gap, row, gap. With characters
// 16 high that is 2 * 20 + 4 * 15 + 2 = 102 pixels.
int PluginEffectWindow::BarHeight() const
{
    return 2 * RoundHalfAwayFromZero(1.23 * charHeightPixels) +
           4 * RoundHalfAwayFromZero(0.94 * charHeightPixels) + 2;
}

void PluginEffectWindow::OnLayout(int x, int y, int width, int height)
{
    if (!view || !hostPanel_.view)
        return;
    const double C = charWidthPixels, L = charHeightPixels;
    const int rowH = RoundHalfAwayFromZero(1.23 * L), gap = RoundHalfAwayFromZero(0.94 * L),
              margin = RoundHalfAwayFromZero(C);
    const int bar = BarHeight();
    // The editor panel gets what the bar leaves; in a window lower than the bar it shrinks to 0
    // and the bar runs over the edge.
    const int panelH = std::max(0, height - bar);
    hostPanel_.SetRect(x, y, width, panelH);

    // The plug-in row: labels as wide as the wider of "Effect:" and "Presets:".
    const int labelW =
        std::max(LControl::MeasureLabelTextWidth("Effect:"), LControl::MeasureLabelTextWidth("Presets:")) +
        RoundHalfAwayFromZero(0.5 * C);
    auto buttonW = [&](int32_t id) {
        return std::max(LButton::GetIdealWidth(this, id), RoundHalfAwayFromZero(10 * C));
    };
    const int row1 = y + panelH + gap;
    int left = x + margin;
    int right = x + width - margin;
    // The row is filled from both ends: first the two preset buttons from the right edge inwards,
    // then the labels, lists and "Refresh" from the left.
    const int saveW = buttonW(kPluginWindowSavePresetId), loadW = buttonW(kPluginWindowLoadPresetId);
    right -= saveW;
    MoveControl(this, kPluginWindowSavePresetId, right, row1, saveW, rowH);
    right -= loadW + RoundHalfAwayFromZero(0.5 * C);
    MoveControl(this, kPluginWindowLoadPresetId, right, row1, loadW, rowH);
    const int refreshW = buttonW(kPluginWindowRefreshId);
    // What the fixed items leave is shared by the two lists. The 2 * C here stands for the spaces
    // of 0.5 * C and 1.5 * C set below, and too narrow a window gives 0.
    const int lists = std::max(0, right - RoundHalfAwayFromZero(C) - left - 2 * labelW - refreshW -
                                      RoundHalfAwayFromZero(2 * C));
    const int listW = lists / 2;
    MoveControl(this, kPluginWindowEffectLabelId, left, row1, labelW, rowH);
    left += labelW;
    MoveControl(this, kPluginWindowPluginListId, left, row1, listW, rowH);
    left += listW + RoundHalfAwayFromZero(0.5 * C);
    MoveControl(this, kPluginWindowRefreshId, left, row1, refreshW, rowH);
    left += refreshW + RoundHalfAwayFromZero(1.5 * C);
    MoveControl(this, kPluginWindowPresetLabelId, left, row1, labelW, rowH);
    left += labelW;
    // The second list takes the width really left instead of listW, so rounding can't push it into
    // the buttons. With C at 7 the two spaces round to 4 + 11 = 15 where 14 were reckoned, and
    // this list is a pixel narrower.
    MoveControl(this, kPluginWindowPresetListId, left, row1,
                std::max(0, right - RoundHalfAwayFromZero(C) - left), rowH);

    const int sepY = row1 + rowH + gap;
    MoveControl(this, kPluginWindowSeparatorId, x, sepY, width, 2);

    // The bottom row: live and bypass at the left, the dialog buttons at the right.
    const int row2 = sepY + 2 + gap;
    left = x + margin;
    if (mainWindowMode) {
        MoveControl(this, kPluginWindowLiveId, left, row2, rowH, rowH);
        left += rowH + RoundHalfAwayFromZero(C);
        MoveControl(this, kPluginWindowBypassId, left, row2,
                    LButton::GetCheckBoxIdealWidth(this, kPluginWindowBypassId), rowH);
    }
    right = x + width - margin;
    // Placed from the right edge inwards, so on screen they read "Apply Effect", "Cancel", "Help".
    for (int32_t id : {int32_t(kPluginWindowHelpId), int32_t(kPluginWindowCancelId), kCmdOK}) {
        const int w = buttonW(id);
        right -= w;
        MoveControl(this, id, right, row2, w, rowH);
        right -= RoundHalfAwayFromZero(0.5 * C);
    }
}

void PluginEffectWindow::OnMessage(int32_t id, int64_t p1, int64_t)
{
    // Automation names the effect whose editor reported it; one still queued
    // when the window has moved on to another effect is dropped, and the
    // value is only compared, never followed.
    if (id == 1 && current_ && p1 == int64_t(reinterpret_cast<intptr_t>(current_)))
        PostToOwner(kPluginWindowParamsChanged, 0, 0);
}

void PluginEffectWindow::OnTimer(uint32_t id)
{
    // Looks up the stored name in the plug-in list, ignoring case. An empty or unknown name leaves
    // process null, and SetEffect then shows the placeholder.
    if (id == kRestoreTimer) {
        char chosen[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, kVSTListSection, kChosenItemKey, "", chosen);
        const std::vector<LSoundPluginInfo>& list = PluginList();
        LSoundPlugin* process = nullptr;
        if (chosen[0])
            for (size_t i = 0; i < list.size(); ++i) {
                const LSoundPluginInfoBase* record = list[i].Get();
                if (record && strcasecmp(record->GetName(), chosen) == 0) {
                    // The pull-down has its own entries before the plug-ins, so list entry 0
                    // stands at item FirstPluginIndex(); PluginChosen subtracts the same number.
                    LPullDownList::SetSelectedIndex(view.get(), kPluginWindowPluginListId,
                                                    int(i) + FirstPluginIndex());
                    process = GetOrCreateProcess(list[i]);
                    break;
                }
            }
        SetEffect(process);
        UpdateControls();
        return;
    }
    if (id == kIdleTimer) {
        // A VST 2 editor draws and answers in its idle calls; VST 3 views
        // run by themselves.
        VSTPluginProcess* vst = AsVST(current_);
        VSTPluginInstance* instance = vst ? vst->Instance() : nullptr;
        if (instance && instance->IsLoaded() && instance->GetKind() != 1 && instance->GetKind() != 3) {
            instance->EditorIdle();
            // The timer is set again only for a plug-in that needs idle calls. With none chosen,
            // or one of another kind, it stops here, and SetEffect starts it again for the next
            // plug-in.
            SetTimer(kIdleTimer, kIdleMs);
        }
    }
}

void PluginEffectWindow::CloseEditor()
{
    if (current_ && current_->HasEditor())
        current_->ClosePluginEditor();
}

std::string PluginEffectWindow::CurrentName() const
{
    char name[kPluginTextSize] = {};
    if (current_)
        current_->GetName(name, sizeof name);
    return name;
}

int32_t PluginEffectWindow::FactoryCount() const
{
    // A negative count becomes 0; the index arithmetic in FillPresetList and PresetChosen relies
    // on that.
    return current_ ? std::max(0, current_->GetPresetCount()) : 0;
}

// Tells whether the stored program came from the plug-in now shown, by comparing unique ids. The
// size test comes first because an empty image, as before the first store, has no id to read.
bool PluginEffectWindow::ImageBelongsToCurrent() const
{
    VSTPluginProcess* vst = AsVST(current_);
    if (!vst || !vst->Instance() || storedImage_.size() < kVSTProgramHeader)
        return false;
    int32_t id = 0;
    std::memcpy(&id, storedImage_.data() + kImageIdOffset, 4);
    return id == vst->Instance()->GetUniqueId();
}

void PluginEffectWindow::StoreProgramImage()
{
    VSTPluginProcess* vst = AsVST(current_);
    // An image already held for this plug-in is kept. After presets A and B in a row, the stored
    // program is still the one from before A.
    if (!vst || ImageBelongsToCurrent())
        return;
    storedImage_ = GetProgramImage(vst->Instance()).bytes;
}

void PluginEffectWindow::PluginChosen()
{
    platform::View* v = view.get();
    // 1. A file or list preset applied since the image was stored (its name
    // is in force; a file load leaves the list on item 0): the plug-in goes
    // back to the program it had before.
    VSTPluginProcess* vst = AsVST(current_);
    if (vst && !userPresetName_.empty() && loadedFromFile_ && ImageBelongsToCurrent()) {
        // Program 0 is selected first because the image was also taken with program 0 selected;
        // the data goes back where it came from.
        vst->SelectProgram(0);
        vst->ApplyProgramData(storedImage_.data(), storedImage_.size());
        userPresetName_.clear();
        // Refilled after the name is cleared, as the refill also sets the title, which would
        // otherwise still show the user preset.
        FillPresetList();
        loadedFromFile_ = false;
    }
    // 2.
    const int k = LPullDownList::GetSelectedIndex(v, kPluginWindowPluginListId);
    if (k == 1 && OffersRefreshEntry()) {
        Refresh();
        return;
    }
    // 3.
    char text[kSettingTextSize] = {};
    LPullDownList::GetItemText(v, kPluginWindowPluginListId, k, text);
    const std::vector<LSoundPluginInfo>& list = PluginList();
    const LSoundPluginInfo* choice = nullptr;
    const int first = FirstPluginIndex();
    if (k >= first && size_t(k - first) < list.size() && list[size_t(k - first)].Get() &&
        strcasecmp(list[size_t(k - first)].Get()->GetName(), text) == 0)
        choice = &list[size_t(k - first)];
    if (choice) {
        userPresetName_.clear();
        const LSoundPluginInfoBase* mine = current_ ? current_->GetPluginInfo().Get() : nullptr;
        // Choosing the plug-in that is already shown keeps its editor open; step 1 may still have
        // put its earlier program back.
        if (mine && mine->Equals(*choice->Get()))
            return;
        CloseEditor();
        // Stored before the plug-in is created, so the setting names it even if creating it fails.
        WriteSettingString(kSettingsCurrentUser, kVSTListSection, kChosenItemKey, text);
        hostPanel_.ShowPlaceholder(false);
        SetEffect(GetOrCreateProcess(*choice));
        return;
    }
    // 4. "--- Select a Plugin ---".
    CloseEditor();
    // Must come before SetEffect(nullptr): SetLive returns without effect once there is no current
    // plug-in, and live would stay true.
    if (live)
        SetLive(false);
    SetEffect(nullptr);
    WriteSettingString(kSettingsCurrentUser, kVSTListSection, kChosenItemKey, "");
    hostPanel_.ShowPlaceholder(true);
    UpdateTitle();
}

// Returns a process owned by cache_, which keeps it until the window is destroyed, so going back
// to an earlier plug-in finds it with its settings. The name is the key, so entries of the same
// name share one process. Null means an empty entry or a process that couldn't be made.
LSoundPlugin* PluginEffectWindow::GetOrCreateProcess(const LSoundPluginInfo& entry)
{
    const LSoundPluginInfoBase* record = entry.Get();
    if (!record)
        return nullptr;
    const std::string name = record->GetName();
    for (const CacheEntry& e : cache_)
        if (e.name == name)
            return e.process.get();
    LSoundPlugin* made = record->CreateProcess();
    if (!made)
        return nullptr;
    // Each process has its own allocation behind a unique_ptr, so current_ and effect_.process
    // stay valid when the vector shifts its entries.
    cache_.insert(cache_.begin(), CacheEntry{std::unique_ptr<LSoundPlugin>(made), name});
    return made;
}

// Makes a process current, or shows the placeholder for null and for one that isn't usable.
void PluginEffectWindow::SetEffect(LSoundPlugin* process)
{
    if (!hostPanel_.view)
        return;
    if (process && process->IsUsable()) {
        // The old editor closes while current_ still points at its process; both editors use the
        // same panel.
        if (current_ && current_ != process && current_->HasEditor())
            current_->ClosePluginEditor();
        // Both are set before anything below runs, because FillPresetList and FitToEditor work on
        // current_ and the owner reads effect_.
        current_ = process;
        effect_.process = process;
        hostPanel_.ShowPlaceholder(false);
        if (!process->HasEditor()) {
            // The editor's native window is made over the panel where the
            // panel is at that moment and does not follow it; plug-ins tell
            // their size once the editor is open. An editor larger than the
            // room it found opens again in a window fitted to it.
            const platform::Rect room = hostPanel_.view->Frame();
            process->OpenPluginEditor(hostPanel_.view.get());
            // The size starts at 0, so a plug-in that reports none is never taken as too large for
            // the room.
            uint32_t ew = 0, eh = 0;
            process->GetEditorSize(&ew, &eh);
            // The half pixel keeps a room with a fraction in its size from forcing a second
            // opening: an editor 800 wide fits a room of 799.5, but not one of 799.
            if (process->HasEditor() && (double(ew) > room.width + 0.5 || double(eh) > room.height + 0.5)) {
                process->ClosePluginEditor();
                // Needs the size the plug-in gives with its editor just closed, and reads it
                // through current_, which is already the new process.
                FitToEditor();
                process->OpenPluginEditor(hostPanel_.view.get());
            }
        }
        process->UpdateEditor();
        // A plug-in chosen after the first idle call still gets its own.
        if (!HasTimer(kIdleTimer))
            SetTimer(kIdleTimer, kIdleMs);
        PostToOwner(kPluginWindowStateChanged, 0, int64_t(reinterpret_cast<intptr_t>(&live)));
        FillPresetList();
        FitToEditor();
        return;
    }
    // No editor is closed in this branch, so PluginChosen calls CloseEditor before it drops a
    // plug-in.
    current_ = nullptr;
    effect_.process = nullptr;
    hostPanel_.ShowPlaceholder(true, kNoPluginSelected);
    // No presets of a plug-in that is no longer chosen stay on show.
    FillPresetList();
    FitToEditor();
}

// Sizes the window to the editor plus the bar. With characters 8 by 16 and a bar of 102, an editor
// of 600 by 400 gives a width of 960, the least allowed, and a height of 502, leaving the panel
// exactly 400. Without a plug-in the window gets 960 by 480.
void PluginEffectWindow::FitToEditor()
{
    if (!view)
        return;
    const double C = charWidthPixels, L = charHeightPixels;
    int width = RoundHalfAwayFromZero(120 * C), height = RoundHalfAwayFromZero(30 * L);
    const int bar = BarHeight();
    if (current_ && current_->IsUsable()) {
        uint32_t ew = 0, eh = 0;
        current_->GetEditorSize(&ew, &eh);
        // Without a screen to ask, these values are so large that they set no limit.
        int screenW = 1 << 20, screenH = 1 << 20;
        if (const platform::Screen* screen = platform::Screen::Main()) {
            screenW = int(screen->VisibleFrame().width);
            screenH = int(screen->VisibleFrame().height);
        }
        width = std::max(std::min(int(ew), screenW), RoundHalfAwayFromZero(120 * C));
        // The least size is applied after the screen limit and so wins on a very small screen.
        height = std::max(std::min(screenH, int(eh) + bar), RoundHalfAwayFromZero(12 * L));
    }
    platform::Window* native = view->GetWindow();
    const int top = isTopLevel ? GetToolbarHeight(view.get()) : 0;
    // A zoomed window keeps its size; only its contents are laid out again.
    if (native && native->IsZoomed()) {
        int w = 0, h = 0;
        GetSize(&w, &h);
        RelayoutToSize(w, h);
        return;
    }
    // The toolbar's height is kept out of the panel and the bar, and added only to the height of
    // the whole client area.
    hostPanel_.SetRect(0, top, width, std::max(0, height - bar));
    LWindow::SetClientSize(this, width, height + top, false);
    RelayoutToSize(width, height + top);
}

void PluginEffectWindow::FillPluginList()
{
    platform::View* v = view.get();
    LPullDownList::DeleteAllItems(v, kPluginWindowPluginListId);
    LPullDownList::AddItem(v, kPluginWindowPluginListId, kSelectPluginText);
    if (OffersRefreshEntry())
        LPullDownList::AddItem(v, kPluginWindowPluginListId, kRefreshPluginsText);
    LPullDownList::SetSelectedIndex(v, kPluginWindowPluginListId, 0);
    for (const LSoundPluginInfo& entry : PluginList()) {
        const LSoundPluginInfoBase* record = entry.Get();
        // An empty record still gets an item, with no text and the value -1. Leaving it out would
        // shift the later items against the list, and the choice is found by position.
        LPullDownList::AddItemWithData(v, kPluginWindowPluginListId, record ? record->GetDisplayName() : "",
                                       uint64_t(int64_t(record ? record->GetValue() : -1)));
    }
}

// Builds the items in the order PresetChosen counts on: the heading at 0, the factory presets from
// 1, then the user presets. It reads the files anew on each call and ends by setting the title.
void PluginEffectWindow::FillPresetList()
{
    platform::View* v = view.get();
    // 1.
    LPullDownList::DeleteAllItems(v, kPluginWindowPresetListId);
    userPresets_.clear();
    userPresetCount_ = 0;
    // 2.
    if (!current_) {
        LPullDownList::AddItem(v, kPluginWindowPresetListId, "<No Presets>");
        LPullDownList::SetSelectedIndex(v, kPluginWindowPresetListId, 0);
        UpdateTitle();
        return;
    }
    // 3.
    LPullDownList::AddItem(v, kPluginWindowPresetListId, "<Select Preset>");
    LPullDownList::AddSeparator(v, kPluginWindowPresetListId);
    const int32_t factory = FactoryCount();
    for (int32_t i = 0; i < factory; ++i) {
        char name[kPluginTextSize] = {};
        current_->GetPresetName(i, name);
        // An unnamed program still takes its place in the list.
        LPullDownList::AddItem(v, kPluginWindowPresetListId, name[0] ? name : " ");
    }
    // 4. The user preset folder, in name order.
    VSTPluginProcess* vst = AsVST(current_);
    std::string folder, pattern = "*";
    if (current_->GetUserPresetFolder(folder)) {
        // The plug-in may name a single file instead of a folder. "/p/x.fxp" becomes the folder
        // "/p" with the pattern "x.fxp", so the loop below serves both.
        struct stat st;
        if (stat(folder.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            pattern = FileName(folder);
            folder = FolderOf(folder);
        }
        std::vector<std::string> files;
        if (DIR* dir = opendir(folder.c_str())) {
            // Names that begin with a dot are passed over, which also drops the entries for the
            // folder itself and its parent.
            while (dirent* e = readdir(dir))
                if (e->d_name[0] != '.' && fnmatch(pattern.c_str(), e->d_name, 0) == 0)
                    files.emplace_back(e->d_name);
            closedir(dir);
        }
        std::sort(files.begin(), files.end());
        const LSoundPluginInfo identity = current_->GetPluginInfo();
        for (const std::string& file : files) {
            // The limit counts presets taken up, not files looked at, so files that can't be used
            // take no room.
            if (userPresetCount_ >= kPluginWindowUserPresetRoom)
                break;
            const std::string path = folder + "/" + file;
            // Files that have gone since the folder was read and folders inside it are skipped; so
            // is everything if the plug-in isn't a VST, as the formats below need one.
            if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || !vst)
                continue;
            LSoundPluginPreset holder;
            if (AsVST3(current_) && HasExtension(file, ".vstpreset")) {
                auto* record = new VST3Preset(identity);
                record->SetName(FileTitle(file).c_str());
                record->LoadFromFile(path.c_str());
                holder.Reset(record);
            } else if (HasExtension(file, ".fxp")) {
                VSTProgramImage image;
                if (!ReadProgramFile(image, path.c_str()))
                    continue;
                auto* record = new VSTProgramPreset(identity);
                record->image = image;
                holder.Reset(record);
            } else if (HasExtension(file, ".fxb")) {
                VSTProgramImage bank;
                if (ReadBankFile(bank, path.c_str()))
                    ApplyBank(*vst, bank);
                continue;
            } else {
                continue;
            }
            // Holder and count grow together, so item factory + 1 + i is userPresets_[i]. A file
            // that is skipped must therefore leave through continue before this point.
            userPresets_.push_back(holder);
            ++userPresetCount_;
        }
    }
    // 5.
    for (int32_t i = 0; i < userPresetCount_; ++i) {
        char name[kPluginTextSize] = {};
        userPresets_[i].GetName(name);
        LPullDownList::AddItem(v, kPluginWindowPresetListId, name[0] ? name : " ");
    }
    // 6.
    const int32_t at = current_->FindMatchingPreset();
    // A match is a factory index and moves up by one for the heading: match 2 selects item 3. No
    // match selects the heading, and the upper limit keeps the selection out of the user presets.
    LPullDownList::SetSelectedIndex(v, kPluginWindowPresetListId, at < 0 ? 0 : std::min(factory, at + 1));
    // 7.
    UpdateTitle();
}

void PluginEffectWindow::PresetChosen()
{
    if (!current_)
        return;
    const int s = LPullDownList::GetSelectedIndex(view.get(), kPluginWindowPresetListId);
    const int32_t factory = FactoryCount();
    // With 3 factory presets, item 2 is factory preset 1 and item 5 is userPresets_[5 - 3 - 1],
    // the second. The heading, item 0, applies nothing and only leads to a new title.
    if (s >= 1 && s <= factory) {
        current_->ApplyPreset(int32_t(s - 1));
        userPresetName_.clear();
    } else if (s > factory && s <= factory + userPresetCount_) {
        if (VSTPluginProcess* vst = AsVST(current_)) {
            vst->SelectProgram(0);
            // The program is stored before the preset overwrites it, and after program 0 is
            // selected, the one PluginChosen returns to.
            StoreProgramImage();
        }
        const LSoundPluginPreset& preset = userPresets_[s - factory - 1];
        current_->ApplyPreset(preset);
        current_->SetUserPresetSelected(true);
        char name[kPluginTextSize] = {};
        preset.GetName(name);
        userPresetName_ = name;
        current_->UpdateEditor();
        // Set for a preset from the list too: it marks that the plug-in holds values PluginChosen
        // may have to take back.
        loadedFromFile_ = true;
    }
    UpdateTitle();
}

void PluginEffectWindow::SelectPresetNamed(const char* name)
{
    LPullDownList::SelectItemWithText(view.get(), kPluginWindowPresetListId, name);
}

void PluginEffectWindow::SavePreset()
{
    if (!current_)
        return;
    std::string name;
    // A cancelled prompt ends here with nothing changed, the title included.
    if (!current_->AskPresetName(name, view.get()))
        return;
    if (current_->SaveUserPreset(name.c_str())) {
        current_->SetUserPresetSelected(true);
        current_->SetSelectedPresetName(name.c_str());
        FillPresetList();
        // The refill has just selected the matching factory preset or the heading, so the saved
        // one is selected afterwards by its name.
        SelectPresetNamed(name.c_str());
        userPresetName_ = name;
    } else {
        char text[600];
        std::snprintf(text, sizeof text, "Saving to preset %s failed", name.c_str());
        LMessageBox box(view.get(), text, "Error Saving Preset");
        box.Show();
    }
    // The refill has already set a title, but with the earlier user preset name; this call shows
    // the new one.
    UpdateTitle();
}

// Loads a preset or bank from a file the user picks and copies it into the user preset folder. A
// VST 3 plug-in takes a short path of its own; for the rest the file is checked, copied, the
// present program stored and the file's data applied, in that order.
void PluginEffectWindow::LoadPreset()
{
    VSTPluginProcess* vst = AsVST(current_);
    if (!vst)
        return;
    VST3PluginInstance* v3 = AsVST3(current_);
    // A VST 3 plug-in loads ".vstpreset" files only: the panel offers those.
    static const std::string kVST3Filter("VST 3 Preset File (*.vstpreset)\0*.vstpreset\0", 45);
    static const std::string kVST2Filter("Preset File (*.fxp)\0*.fxp\0Bank File (*.fxb)\0*.fxb\0", 50);
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "FXPresetsFolder", "", stored);
    // The folder of the last successful load comes first; with none stored the panel opens in the
    // music folder.
    std::string folder = stored[0] ? std::string(stored) : MusicFolder(), path;
    if (!ShowOpenFileDialog(view.get(), &path, "Load Presets", &folder,
                            v3 ? kVST3Filter.c_str() : kVST2Filter.c_str(), v3 ? "vstpreset" : "fxp"))
        return;
    auto failed = [&] {
        LMessageBox box(view.get(), kLoadError, kLoadErrorTitle);
        box.Show();
    };
    std::string userFolder;
    auto copyIntoUserFolder = [&] {
        if (!vst->GetUserPresetFolder(userFolder))
            return;
        std::error_code ec;
        // With an error code the call reports a failure instead of throwing, and loading goes on
        // without it.
        std::filesystem::create_directories(userFolder, ec);
        const std::string copy = userFolder + "/" + FileName(path);
        // A file picked from the user folder is already in place and must not be copied onto
        // itself.
        if (copy != path)
            CopyFileReplacing(path.c_str(), copy.c_str());
    };
    if (v3) {
        if (HasExtension(path, ".vstpreset")) {
            copyIntoUserFolder();
            LoadVST3PresetFile(v3, path.c_str());
        }
        return;
    }
    // The file is checked before it is copied: a file that is not for this
    // plug-in never replaces a preset of the same name in the folder.
    VSTPluginInstance* instance = vst->Instance();
    const bool bank = HasExtension(path, ".fxb");
    VSTProgramImage image;
    // A file with neither extension isn't read at all and ends in the same message as a damaged
    // one.
    const bool read = bank ? ReadBankFile(image, path.c_str())
                           : HasExtension(path, ".fxp") && ReadProgramFile(image, path.c_str());
    // Both the unique id and the version must be equal, so a preset from another version of the
    // same plug-in is turned down too.
    if (!read || !instance || ImageField(image, kImageIdOffset) != instance->GetUniqueId() ||
        ImageField(image, kImageVersionOffset) != instance->GetVersion()) {
        failed();
        return;
    }
    copyIntoUserFolder();
    if (bank) {
        vst->SelectProgram(0);
        // A bank takes a fresh image each time, where StoreProgramImage would keep an older one of
        // this plug-in. It has to happen before ApplyBank overwrites the program.
        storedImage_ = GetProgramImage(instance).bytes;
        ApplyBank(*vst, image);
    } else {
        vst->SelectProgram(0);
        StoreProgramImage();
        vst->ApplyProgramData(image.bytes.data(), image.bytes.size());
    }
    loadedFromFile_ = true;
    // A loaded file has no item selected for it, so the list goes to its heading and
    // userPresetName_ alone carries the name into the title.
    LPullDownList::SetSelectedIndex(view.get(), kPluginWindowPresetListId, 0);
    userPresetName_ = FileTitle(path);
    WriteSettingString(kSettingsCurrentUser, "Settings", "FXPresetsFolder", FolderOf(path).c_str());
    UpdateTitle();
}

void PluginEffectWindow::SetLive(bool on)
{
    if (!mainWindowMode || !current_ || !current_->IsUsable())
        return;
    // Bypass is read from its box before live changes, so the plug-in has the right state by the
    // time the owner hears of it.
    current_->bypass = uint8_t(LButton::GetState(view.get(), kPluginWindowBypassId) == 1);
    live = on;
    UpdateControls();
    PostToOwner(kPluginWindowStateChanged, 0, int64_t(reinterpret_cast<intptr_t>(&live)));
}

void PluginEffectWindow::BypassChanged()
{
    if (!current_)
        return;
    current_->bypass = uint8_t(LButton::GetState(view.get(), kPluginWindowBypassId) == 1);
    PostToOwner(kPluginWindowBypassChanged, 0, 0);
}

void PluginEffectWindow::ScanVSTPlugins()
{
    ScanVSTFolders(view.get(), searchPaths, &unsupported_);
    if (unsupported_.empty())
        return;
    std::string text = "The following VST plugins are not supported on Klangor Sound Editor:\n";
    // The separator goes before each name but the first: "A", "B" and "C" read "A, B, C".
    for (size_t i = 0; i < unsupported_.size(); ++i)
        text += (i ? ", " : "") + unsupported_[i];
    text += "\nPlease try a different plugin.";
    LMessageBox box(view.get(), text.c_str(), "Plugins not supported");
    box.Show();
}

// Forgets the stored list and searches the folders again. The shown plug-in and the cached
// processes are not touched, so an open editor stays open.
void PluginEffectWindow::Refresh()
{
    // Read first, because FillPluginList puts the selection back to item 0. It is restored below
    // only if the new list still has that many items.
    const int previous = LPullDownList::GetSelectedIndex(view.get(), kPluginWindowPluginListId);
    // The section also holds the chosen plug-in's name. After a crash this means that, unless a
    // choice is stored again, the restore timer opens no editor.
    DeleteSettingsSection(kSettingsCurrentUser, kVSTListSection);
    WriteSettingString(kSettingsCurrentUser, "Settings", "bVSTPathChanged", "1");
    ProgramVSTList().clear();
    ReadVSTList(ProgramVSTList(), kVSTListSection);
    // The search comes before FillPluginList, so the pull-down is filled from the new list.
    ScanVSTPlugins();
    FillPluginList();
    FillPresetList();
    if (previous >= 0 && previous < LPullDownList::GetItemCount(view.get(), kPluginWindowPluginListId))
        LPullDownList::SetSelectedIndex(view.get(), kPluginWindowPluginListId, previous);
}

std::vector<LSoundPluginInfo>& PluginEffectWindow::PluginList()
{
    return ProgramVSTList();
}

// Without a stored section the folders are searched; with one, the list is read only if it is
// empty. A list that another window has already filled is used as it stands.
void PluginEffectWindow::LoadPluginList()
{
    if (!SettingsSectionExists(kVSTListSection)) {
        ProgramVSTList().clear();
        ScanVSTPlugins();
    } else if (ProgramVSTList().empty()) {
        ReadVSTList(ProgramVSTList(), kVSTListSection);
    }
}

// A user preset's name goes before the factory preset selected in the list, since a loaded file or
// saved preset can be in force while the list stands elsewhere. Without either, the title is the
// plug-in's name alone, and without a plug-in ListTitle() supplies it.
void PluginEffectWindow::UpdateTitle()
{
    if (!view)
        return;
    if (!current_) {
        SetTitle(ListTitle());
        return;
    }
    const std::string name = CurrentName();
    char title[700];
    const int s = LPullDownList::GetSelectedIndex(view.get(), kPluginWindowPresetListId);
    if (!userPresetName_.empty()) {
        // snprintf cuts a title that is too long at 699 characters, so long names can't run past
        // the buffer.
        std::snprintf(title, sizeof title, "%s - [User Preset] %s", name.c_str(), userPresetName_.c_str());
    } else if (s >= 1 && s <= FactoryCount()) {
        // Item 0 is the heading, so item 1 asks for factory preset 0.
        char preset[kPluginTextSize] = {};
        current_->GetPresetName(s - 1, preset);
        std::snprintf(title, sizeof title, "%s [Factory Preset] %s", name.c_str(), preset);
        userPresetName_.clear();
    } else {
        std::snprintf(title, sizeof title, "%s", name.c_str());
    }
    SetTitle(title);
}
