/*
 * Lets the user pick regions, put them in an order, preview one and join them all. The order is a
 * list of region ids in order_, and the right-hand list is rebuilt from it after each change, with
 * orderRows_ leading from a row back to its entry. The left-hand list has no such table: its rows
 * are matched to regions by walking the region list again. The preview player reports back through
 * OnPlayStarted and OnPlayStopped, which alone set playing_. The options dialog shares nothing
 * with the main one except the stored gap setting.
 */
#include "tools/regions/region_assembly_dialog.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/text/time_text.h"
#include "editor/commands/regions/region_commands.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "playback/devices/audio_devices.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "tools/regions/region_assembly.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr unsigned kRegionImages[] = {878, 0};

// A column table ends at the entry with the null name.
const LVColDynamicGlobal kRegionColumns[] = {
    {"Name", 40, 0, false}, {"Time", 20, 0, false}, {"File", 20, 0, true}, {nullptr, -1, 0, false}};
const LVColDynamicGlobal kOrderColumns[] = {{"Name", 40, 0, true}, {nullptr, -1, 0, false}};

enum : int32_t
{
    kOptionsGroupId = 101,
    kOptionsGapOnId = 103,
    kOptionsGapId = 104,
    kOptionsGapToggled = 1300,
};

std::string RegionTimes(const RegionNode& r)
{
    char start[260], end[260];
    FormatTimeCentis(r.startMilliseconds, start);
    FormatTimeCentis(r.endMilliseconds, end);
    return std::string(start) + "-" + end;
}

} // namespace

int32_t RegionPreviewDeviceIndex()
{
    char name[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Player", "Device", "", name);
    if (!name[0])
        return 0;
    // The setting's label for the default output is swapped for the constant that stands for it in
    // the device lookup; other names are looked up as stored.
    const char* device = strcmp(name, "[Default Sound Output]") == 0 ? kDefaultPlaybackDevice : name;
    return int32_t(FindPlaybackDeviceIndex(device));
}

// ---- the assembly dialog ----

RegionAssemblyDialog::RegionAssemblyDialog(RegionList* regions, KRBookmarkRegionHost* host,
                                           LSoundPlayer* player, LCutListAudio* work)
    : regions_(regions), host_(host), player_(player), work_(work)
{
}

void RegionAssemblyDialog::BuildLayout(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    LListFlags flags; // several rows selectable
    LGroup::CreateAt(window, kAssemblyRegionGroupId, "Region List", x + 18, y + 14, 337, 497);
    LListView::CreateAt(window, kAssemblyRegionListId, flags, kRegionColumns, "RegionAssemble", x + 30,
                        y + 40, 311, 425);
    LButton::CreatePushButtonAt(window, kAssemblyPlayId, "Play", x + 30, y + 475, 152, 21);
    LButton::CreatePushButtonAt(window, kAssemblyOptionsId, "Options", x + 188, y + 475, 153, 21);
    LButton::CreatePushButtonAt(window, kAssemblyAddId, "Add >>", x + 361, y + 14, 168, 21);
    LButton::CreatePushButtonAt(window, kAssemblyRemoveId, "Remove", x + 361, y + 46, 168, 21);
    LGroup::CreateAt(window, kAssemblyOrderGroupId, "Region Assembly", x + 535, y + 14, 337, 496);
    LListView::CreateAt(window, kAssemblyOrderListId, flags, kOrderColumns, "RegionAssembling", x + 547,
                        y + 40, 311, 425);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 521, 21, 21);
    // The button carries kCmdOK, so a click and the Return key both end in OnOK, which is why OnOK
    // checks for an empty order itself.
    LButton::CreatePushButtonAt(window, kCmdOK, "Assemble", x + 762, y + 521, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 648, y + 521, 100, 21);
    if (!window->view)
        return;
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::SetCancelKey(window->view.get());
}

void RegionAssemblyDialog::Create()
{
    LListView::SetImages(view.get(), kAssemblyRegionListId, kRegionImages);
    LListView::SetImages(view.get(), kAssemblyOrderListId, kRegionImages);
    LListView::SetSelectionChangeCommand(this, kAssemblyRegionListId, kAssemblyRegionSelectionCommand);
    LListView::SetSelectionChangeCommand(this, kAssemblyOrderListId, kAssemblyOrderSelectionCommand);
    FillRegionList();
    if (LListView::GetRowCount(view.get(), kAssemblyRegionListId) > 0)
        LListView::SelectRow(view.get(), kAssemblyRegionListId, 0);
    RefreshAssemblyList();
    // From here the player reports to this dialog, which is how the Play button learns to turn
    // into Stop and back. OnDestroy has to undo it.
    if (player_)
        player_->listener = this;
    LListView::SetDoubleClickCommand(this, kAssemblyRegionListId, kAssemblyPlayRegionCommand);
    UpdateControls();
}

void RegionAssemblyDialog::OnDestroy()
{
    // The player belongs to the caller and outlives the dialog, so its listener is set back to the
    // player itself; otherwise it would keep a pointer to a destroyed dialog. Stop comes first,
    // while the dialog can still be told of it.
    if (player_) {
        player_->Stop();
        player_->listener = player_;
    }
    if (view) {
        LListView::Destroy(this, kAssemblyRegionListId);
        LListView::Destroy(this, kAssemblyOrderListId);
    }
    LLayoutWindow::OnDestroy();
}

// Silence suggestions get no row. RegionAtRow leaves out the same entries when it counts, so the
// two tests must stay alike or a row would name the wrong region.
void RegionAssemblyDialog::FillRegionList()
{
    LListView::DeleteAllRows(view.get(), kAssemblyRegionListId);
    if (!regions_)
        return;
    for (const RegionNode& r : *regions_) {
        if (IsSilenceSuggestion(r))
            continue;
        const int32_t row =
            LListView::AddRowWithImage(view.get(), kAssemblyRegionListId, r.name.c_str(), 0, 0);
        if (row < 0)
            continue;
        LListView::SetItemText(view.get(), kAssemblyRegionListId, row, 1, RegionTimes(r).c_str());
        LListView::SetItemText(view.get(), kAssemblyRegionListId, row, 2, r.fileName.c_str());
    }
    LListView::EndUpdates(this, kAssemblyRegionListId);
}

const RegionNode* RegionAssemblyDialog::RegionAtRow(int32_t row) const
{
    if (!regions_ || row < 0)
        return nullptr;
    for (const RegionNode& r : *regions_) {
        if (IsSilenceSuggestion(r))
            continue;
        // Counts down over the listed regions only. With A, a suggestion and B in the list, row 1
        // passes A and drops to 0, skips the suggestion and returns B.
        if (row-- == 0)
            return &r;
    }
    return nullptr;
}

// order_ keeps ids and not pointers, so each use looks the region up afresh and has to cope with
// null when it is no longer there.
const RegionNode* RegionAssemblyDialog::FindRegion(uint32_t id) const
{
    if (regions_)
        for (const RegionNode& r : *regions_)
            if (r.id == id && !IsSilenceSuggestion(r))
                return &r;
    return nullptr;
}

std::vector<int32_t> RegionAssemblyDialog::SelectedRows(int32_t list)
{
    return LListView::GetSelectedRows(view.get(), list);
}

// Rebuilds the rows and orderRows_ together. An id without a region stays in order_ but gets no
// row: with the order 5, 9, 5 and region 9 gone, there are two rows and orderRows_ is 0, 2.
void RegionAssemblyDialog::RefreshAssemblyList()
{
    if (!view)
        return;
    LListView::DeleteAllRows(view.get(), kAssemblyOrderListId);
    orderRows_.clear();
    for (size_t i = 0; i < order_.size(); ++i) {
        const RegionNode* r = FindRegion(order_[i]);
        if (!r)
            continue;
        // The index is noted only when the row was really added, so that orderRows_ keeps one
        // entry per row.
        if (LListView::AddRowWithImage(view.get(), kAssemblyOrderListId, r->name.c_str(), 0, 0) >= 0)
            orderRows_.push_back(i);
    }
    LListView::EndUpdates(this, kAssemblyOrderListId);
}

void RegionAssemblyDialog::UpdateControls()
{
    if (!view)
        return;
    const int32_t regionRows = LListView::GetSelectedCount(view.get(), kAssemblyRegionListId);
    // Judged by the rows shown and not by order_, so an order whose regions have all gone cannot
    // be assembled from the button.
    LControl::Enable(this, kCmdOK, LListView::GetRowCount(view.get(), kAssemblyOrderListId) > 0);
    LControl::Enable(this, kAssemblyPlayId, regionRows == 1);
    LControl::Enable(this, kAssemblyAddId, regionRows > 0);
    LControl::Enable(this, kAssemblyRemoveId,
                     LListView::GetSelectedCount(view.get(), kAssemblyOrderListId) > 0);
}

// Plays the topmost selected region from the start. The old preview is stopped before work_ is
// emptied and refilled, and it stays stopped if the region has no audio to give.
void RegionAssemblyDialog::PlaySelected()
{
    if (!player_ || !work_ || !host_)
        return;
    player_->Stop();
    const RegionNode* region = RegionAtRow(LListView::GetFirstSelectedRow(view.get(), kAssemblyRegionListId));
    if (!region)
        return;
    work_->Clear();
    if (!GetRegionAudio(*host_, *region, work_))
        return;
    LSoundPlayDevice device;
    // The device is read from the settings at each play, so a change made there counts from the
    // next preview on.
    device.deviceIndex = RegionPreviewDeviceIndex();
    player_->output.SetDevice(device);
    LSoundSource stream;
    CreateCutListSource(stream, *work_); // the stream keeps a copy of its own
    player_->Play(stream, LSoundPlayer::kPlayNow);
}

void RegionAssemblyDialog::OnCommand(int command, int extra)
{
    switch (command) {
    // The button both starts and stops, depending on playing_; a double click on a region starts
    // it over in either case.
    case kAssemblyPlayId:
        if (playing_ && player_)
            player_->Stop();
        else
            PlaySelected();
        return;
    case kAssemblyPlayRegionCommand:
        PlaySelected();
        return;
    // Nothing is handed back from the options: their OnOK stores the gap, and this dialog's OnOK
    // reads it again from the settings.
    case kAssemblyOptionsId: {
        RegionAssemblyOptionsDialog options;
        LDialogGenData record;
        SetDialogGenData(&record, 456, 123, "Assemble Options", false,
                         RegionAssemblyOptionsDialog::BuildLayout);
        options.RunDialog(view.get(), record);
        return;
    }
    case kAssemblyAddId:
        // Ids are appended without a check for duplicates, so a region can be joined in several
        // places.
        for (int32_t row : SelectedRows(kAssemblyRegionListId))
            if (const RegionNode* r = RegionAtRow(row))
                order_.push_back(r->id);
        RefreshAssemblyList();
        UpdateControls();
        return;
    case kAssemblyRemoveId: {
        // Each selected row takes out its own entry of the order, so the
        // second of two equal ids goes when that is the row chosen.
        std::vector<size_t> gone;
        for (int32_t row : SelectedRows(kAssemblyOrderListId))
            if (size_t(row) < orderRows_.size())
                gone.push_back(orderRows_[size_t(row)]);
        if (gone.empty())
            return;
        // Sorting through reverse iterators puts the largest index first. For entries 0 and 2,
        // erasing 2 and then 0 hits both; erasing 0 first would move the other to index 1.
        std::sort(gone.rbegin(), gone.rend());
        for (size_t at : gone)
            order_.erase(order_.begin() + ptrdiff_t(at));
        RefreshAssemblyList();
        UpdateControls();
        return;
    }
    case kAssemblyRegionSelectionCommand:
    case kAssemblyOrderSelectionCommand:
        UpdateControls();
        return;
    default:
        LWindow::OnCommand(command, extra);
    }
}

bool RegionAssemblyDialog::OnOK()
{
    // "Assemble" is off while nothing is chosen; the Return key must not
    // make an empty file either.
    if (order_.empty())
        return false;
    if (!host_)
        return true;
    RegionAssemblySteps steps;
    // A region that has vanished since it was added gives false, which AssembleRegionOrder treats
    // as fatal for the first region and as a skip for later ones.
    steps.regionAudio = [this](uint32_t id, LCutListAudio* out) {
        const RegionNode* r = FindRegion(id);
        return r && GetRegionAudio(*host_, *r, out);
    };
    steps.runInsert = [this](const std::function<int(LTaskContext*)>& insert) {
        return RunFunctionWithProgress(this, view.get(), "Insert File", insert, 2);
    };
    LCutListAudio result;
    // A failed or cancelled insert answers false, like an empty order, and sends nothing; order_
    // is untouched. A missing first region also sends nothing but answers true.
    switch (AssembleRegionOrder(order_, ReadRegionAssemblyGap(), steps, &result)) {
    case RegionAssemblyOutcome::kInsertFailed:
        return false;
    case RegionAssemblyOutcome::kFirstMissing:
        return true;
    case RegionAssemblyOutcome::kAssembled:
        break;
    }
    // The main window opens it as a new file; it is delivered before the send returns.
    if (platform::View* owner = host_->CommandView())
        SendInterWinMessage(owner, kAssembledSoundMessage, int64_t(intptr_t(&result)), 0);
    return true;
}

void RegionAssemblyDialog::ShowHelp()
{
    if (playing_ && player_)
        player_->Stop();
    OpenHelpTopic("bookmarks");
}

// playing_ follows the player's own reports and not the button, so the caption is also right when
// the sound runs out by itself.
void RegionAssemblyDialog::OnPlayStarted(int64_t)
{
    playing_ = true;
    if (view)
        LButton::SetText(view.get(), kAssemblyPlayId, "Stop");
}

void RegionAssemblyDialog::OnPlayStopped(int64_t)
{
    playing_ = false;
    if (view)
        LButton::SetText(view.get(), kAssemblyPlayId, "Play");
}

// ---- the options dialog ----

void RegionAssemblyOptionsDialog::BuildLayout(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    LGroup::CreateAt(window, kOptionsGroupId, "AutoGap", x + 18, y + 14, 420, 62);
    LButton::CreateCheckBox(window, kOptionsGapOnId, "Insert silence between regions (ms):", x + 30, y + 40,
                            300, 21);
    LInputUpDown::CreateAt(window, kOptionsGapId, 0, x + 336, y + 40, 88, 21);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 86, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 338, y + 86, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 224, y + 86, 100, 21);
    if (!window->view)
        return;
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::SetCancelKey(window->view.get());
}

void RegionAssemblyOptionsDialog::Create()
{
    const RegionAssemblyGap gap = ReadRegionAssemblyGap();
    LButton::SetState(view.get(), kOptionsGapOnId, gap.on ? 1 : 0);
    // The range is set before the value. The stored time may be any integer, so it is clamped too:
    // 25000 is shown as 10000.
    LInputUpDown::SetRange(view.get(), kOptionsGapId, 0, kRegionGapMaxMs);
    LInputUpDown::SetStep(view.get(), kOptionsGapId, kRegionGapStepMs);
    LInputUpDown::SetValue(view.get(), kOptionsGapId, std::clamp(gap.milliseconds, 0, kRegionGapMaxMs));
    UpdateControls();
}

// The number goes out as the control gives it; StoreRegionAssemblyGap clamps it to the limits
// before it is written.
bool RegionAssemblyOptionsDialog::OnOK()
{
    RegionAssemblyGap gap;
    gap.on = LButton::GetState(view.get(), kOptionsGapOnId) == 1;
    gap.milliseconds = LInputUpDown::GetValue(view.get(), kOptionsGapId);
    StoreRegionAssemblyGap(gap);
    return true;
}

// The length can be edited only while the check box is on. Create calls this once for the stored
// state, and OnCommand calls it after each click on the box.
void RegionAssemblyOptionsDialog::UpdateControls()
{
    if (view)
        LInputUpDown::Enable(view.get(), kOptionsGapId, LButton::GetState(view.get(), kOptionsGapOnId) == 1);
}

void RegionAssemblyOptionsDialog::OnCommand(int command, int extra)
{
    if (command == kOptionsGapOnId) {
        UpdateControls();
        return;
    }
    LWindow::OnCommand(command, extra);
}

void RegionAssemblyOptionsDialog::ShowHelp()
{
    OpenHelpTopic("bookmarks");
}

// ---- the launcher ----

bool RunAssembleRegionsDialog(platform::View* owner, RegionList* regions, KRBookmarkRegionHost* host)
{
    // player and work are declared before the dialog, so they are destroyed after it; the dialog
    // holds plain pointers to both.
    LSoundPlayer player;
    LCutListAudio work;
    work.SetFormat(44100, 1);
    RegionAssemblyDialog dialog(regions, host, &player, &work);
    LDialogGenData record;
    SetDialogGenData(&record, 880, 558, "Assemble Region(s)", false, RegionAssemblyDialog::BuildLayout);
    const bool ok = dialog.RunDialog(owner, record);
    player.Stop();
    return ok;
}
