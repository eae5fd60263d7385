// The operations behind the view and window commands: arrangement, zoom,
// channel mutes, closing a document-area window, mixing an open file,
// select all, the recent-files list, the sound settings and the selection
// menu's commands.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/shell/recent_files.h"
#include "app/shell/recent_files_merge.h"
#include "core/files/process.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/window/dialogs/message_box.h"
#include "tools/menus/command_dialogs.h"

#include <algorithm>
#include <string>

void MainDialog::SetAutoArrange(bool on)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", on ? "1" : "0");
    CheckMenuItem(5004, on);
    if (on)
        TileHorizontally();
    IncrementUsageCounter(on ? "AuArrgOn" : "AuArrgOff");
}

void MainDialog::TileHorizontally()
{
    // One pane stays docked: there is nothing to arrange.
    if (FrameCount() < 2)
        return;
    TileMDIChildrenRows();
    IncrementUsageCounter("TileHrzn");
}

void MainDialog::TileVertically()
{
    if (FrameCount() < 2)
        return;
    TileMDIChildrenColumns();
}

void MainDialog::ZoomFull()
{
    KRFileWindow* window = ActiveAudioFileWindow();
    if (!window || !window->Document())
        return;
    window->SetVisibleRange(0, window->Length(), 4, false);
    ZoomKeepingPlayPosition(window);
    IncrementUsageCounter("CmZoomFull");
}

void MainDialog::RestoreDefaultView()
{
    KRFileWindow* window = ActiveAudioFileWindow();
    if (!window || !window->Document())
        return;
    window->SetChannelEditMode(0);
    window->DefaultVerticalZoom();
    window->SetVisibleRange(0, window->Length(), 4, false);
    LayoutCommandBar();
}

bool MainDialog::SetChannelMuted(uint8_t channel)
{
    KRFileWindow* w = ActiveAudioFileWindow();
    if (!w || !w->Document() || channel >= w->channelMuteCount || channel >= w->channelMutes.size())
        return false;
    return layoutFacet.ToggleChannelMute(channel);
}

bool MainDialog::UnmuteAllChannels()
{
    KRFileWindow* w = ActiveAudioFileWindow();
    if (!w || !w->Document())
        return false;
    if (std::none_of(w->channelMutes.begin(), w->channelMutes.end(), [](uint8_t m) { return m != 0; }))
        return false;
    return layoutFacet.ClearAllChannelMutes();
}

void MainDialog::RefreshAfterChannelMute()
{
    if (KRFileWindow* w = ActiveAudioFileWindow()) {
        w->mainView.Redraw();
        w->ruler.UpdateViewButtons();
    }
    UpdateControls();
}

void MainDialog::ToggleClipTypeColoringSetting()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ColoringClipTypes", "", value);
    const bool on = value[0] == '0';
    WriteSettingString(kSettingsCurrentUser, "Settings", "ColoringClipTypes", on ? "1" : "0");
    // Unique channel colours give way only when they are on: applying them
    // again when off would count a use that never happened.
    char multicolour[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "MulticolorMode", "", multicolour);
    if (on && multicolour[0] != '\0' && multicolour[0] != '0') {
        WriteSettingString(kSettingsCurrentUser, "Settings", "MulticolorMode", "0");
        layoutFacet.ToggleMulticolorMode();
    }
    layoutFacet.ToggleClipTypeColouring();
}

void MainDialog::CloseDocumentAreaWindow(int32_t id)
{
    if (id == 203) {
        clipboardFacet.CloseFFTWindow(view.get());
        return;
    }
    if (id >= 200 && id <= 207) {
        if (std::unique_ptr<LWindow>* slot = windowTabsFacet.ToolWindowSlot(id))
            eventsFacet.CloseToolWindow(*slot);
        return;
    }
    const int index = id - 400;
    if (index < 0)
        return;
    KRTabbedFileWindow* container = nullptr;
    std::vector<KRTabbedFileWindow*>& list = LockFileWindowList();
    if (size_t(index) < list.size())
        container = list[size_t(index)];
    UnlockFileWindowList();
    if (container && CloseTabbedWindow(container))
        AutoArrangeIfEnabled();
}

void MainDialog::MixOpenFileIntoActive(int n)
{
    KRFileWindow* active = GetActiveFileWindow();
    if (!active || !creationFacet.activeContainer || n < 1)
        return;
    KRFileWindow* source = nullptr;
    int count = 0;
    for (auto& w : creationFacet.activeContainer->windows)
        if (w && !w->closing && ++count == n) {
            source = w.get();
            break;
        }
    if (!source || !source->Document() || source->Document()->path.empty())
        return;
    const std::string path = source->Document()->path;
    active->MoveCursor(0);
    MixFile(path.c_str(), false);
    ClearActiveWindowHighlight();
}

void MainDialog::MoveFilesToTabs()
{
    KRFileWindow* active = GetActiveFileWindow();
    std::vector<KRTabbedFileWindow*>& list = LockFileWindowList();
    KRTabbedFileWindow* first = list.empty() ? nullptr : list.front();
    bool moved = false;
    for (size_t i = 1; first && i < list.size(); ++i) {
        KRTabbedFileWindow* from = list[i];
        for (size_t k = 0; k < from->windows.size();) {
            KRFileWindow* w = from->windows[k].get();
            // A closing window leaves with its container.
            if (!w || w->closing) {
                ++k;
                continue;
            }
            std::unique_ptr<KRFileWindow> owned = std::move(from->windows[k]);
            from->windows.erase(from->windows.begin() + long(k));
            from->tabs.erase(
                std::remove_if(from->tabs.begin(), from->tabs.end(),
                               [w](const KRTabbedFileWindow::TabRecord& t) { return t.window == w; }),
                from->tabs.end());
            from->tabStrip.RemoveTab(uint64_t(reinterpret_cast<uintptr_t>(w)));
            if (from->current == w)
                from->current = nullptr;
            // The view moves into the first container's view.
            if (platform::View* outer = w->OuterView()) {
                outer->RemoveFromSuperview();
                if (first->view)
                    first->view->AddSubview(outer);
            }
            w->parent = first;
            first->Append(std::move(owned));
            moved = true;
        }
    }
    // The emptied containers leave the document area when the list is let go.
    if (moved && creationFacet.closeState == 0)
        creationFacet.closeState = 2;
    UnlockFileWindowList();
    if (!moved || !first)
        return;
    creationFacet.activeContainer = first;
    first->SetCurrentFileWindow(active && first->Contains(active) ? active : first->current);
    if (first->OuterView()) {
        int width = 0, height = 0;
        first->GetContentSize(&width, &height);
        first->OnSize(width, height);
    }
    AutoArrangeIfEnabled();
    UpdateFileWindowLayout();
}

void MainDialog::SelectAllCommand()
{
    KRFileWindow* window = GetActiveFileWindow();
    if (!creationFacet.HasActiveAudioFile() || !window || !window->Document())
        return;
    const bool wasPlaying = IsPlaying();
    if (wasPlaying)
        StopTransport(true);
    SelectionRange all;
    all.start = 0;
    all.end = window->Length();
    window->SetSelection(all, 4);
    if (wasPlaying)
        Play(-1);
    IncrementUsageCounter("SelectAll");
}

void MainDialog::ClearRecentFilesList()
{
    creationFacet.recentFiles.clear();
    RecentFileRecord& record = MainRecentFileRecord();
    if (record.IsBoundTo(this)) {
        // Empties the section and stops merging the desktop's documents.
        record.Clear();
    } else {
        DeleteSettingsSection(kSettingsCurrentUser, "RecentFileList");
        ShowRecentFilesMenu(this);
    }
    RefreshRecentFiles();
}

void MainDialog::OpenSoundSettings()
{
    if (!OpenSoundPreferences())
        ShowNoSoundSettingsMessage();
}

void MainDialog::ShowNoSoundSettingsMessage()
{
    LMessageBox box(view.get(),
                    "No sound settings program is installed. Install pavucontrol, or use the sound "
                    "settings of your desktop.",
                    "Sound Settings");
    box.style = 0;
    box.Show();
}

void MainDialog::StoreSelectionMenuCommands(const std::vector<const KRContextMenuItem*>& chosen)
{
    std::string list;
    std::vector<KRContextMenuItem> firstThree;
    for (const KRContextMenuItem* row : chosen) {
        if (!row)
            continue;
        char item[24];
        FormatToBuffer(item, sizeof item, "%d,", row->id);
        list += item;
        if (firstThree.size() < 3)
            firstThree.push_back(*row);
    }
    WriteSettingString(kSettingsCurrentUser, "ContextMenu", "SelectionCheckedCommands", list.c_str());
    WriteSettingInt("ContextMenu", "SelectionCheckedCount", int32_t(chosen.size()));
    SetSelectionMenuCommands(firstThree.data(), int(firstThree.size()));
    if (KRFileWindow* window = GetActiveFileWindow())
        window->mainView.ShowSelectionMenu(1);
}

namespace {

std::vector<CommandListRow> ListRows(const std::vector<KRContextMenuItem>& table)
{
    std::vector<CommandListRow> rows;
    for (const KRContextMenuItem& row : table)
        rows.push_back({row.id, row.name ? row.name : "", row.description ? row.description : ""});
    return rows;
}

} // namespace

bool MainDialog::RunSelectionCommandsDialog(std::vector<const KRContextMenuItem*>* chosen)
{
    std::vector<uint8_t> checks(creationFacet.commandTable.size(), 0);
    for (size_t i = 0; i < checks.size() && i < creationFacet.selectionMenuFlags.size(); ++i)
        checks[i] = creationFacet.selectionMenuFlags[i] ? 1 : 0;
    if (!RunCustomizeContextMenuDialog(view.get(), ListRows(creationFacet.commandTable), &checks))
        return false;
    creationFacet.selectionMenuFlags.assign(creationFacet.commandTable.size(), false);
    for (size_t i = 0; i < checks.size(); ++i)
        if (checks[i]) {
            creationFacet.selectionMenuFlags[i] = true;
            chosen->push_back(&creationFacet.commandTable[i]);
        }
    return true;
}

bool MainDialog::RunContextMenuCommandsDialog(std::vector<KRContextMenuItem>* rows)
{
    // The dialog posts the chosen effect's command to this window itself.
    return RunSelectEffectDialog(view.get(), ListRows(*rows));
}
