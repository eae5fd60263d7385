// The operations behind the view and window commands: arrangement, zoom,
// the beat-detection request, channel mutes, closing a document-area window,
// mixing an open file, select all, the recent-files list, the sound settings
// and the selection menu's commands.

#include "app/mainwindow/commands/main_dialog_view_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_quick_action_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_file_commands_facet.h"
#include "app/mainwindow/commands/shown_view_dialogs.h"

#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/editing/main_dialog_paste_mix_facet.h"
#include "app/mainwindow/events/tool_windows.h"
#include "app/mainwindow/frame/main_dialog_layout_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "app/shell/recent_files.h"
#include "app/shell/recent_files_merge.h"
#include "core/files/process.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/frames/main_window.h"
#include "tools/menus/command_dialogs.h"

#include <algorithm>
#include <string>

// Stores the state, ticks or unticks menu item 5004 and counts the use. Only turning it on moves
// windows, through TileHorizontally, which adds its own TileHrzn count when there are at least two
// frames. Turning it off leaves the windows where they are.
void MainDialogViewCommandsFacet::SetAutoArrange(bool on)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", on ? "1" : "0");
    window_.CheckMenuItem(5004, on);
    if (on)
        TileHorizontally();
    IncrementUsageCounter(on ? "AuArrgOn" : "AuArrgOff");
}

void MainDialogViewCommandsFacet::TileHorizontally()
{
    // One pane stays docked: there is nothing to arrange.
    if (window_.FrameCount() < 2)
        return;
    window_.TileMDIChildrenRows();
    IncrementUsageCounter("TileHrzn");
}

void MainDialogViewCommandsFacet::TileVertically()
{
    if (window_.FrameCount() < 2)
        return;
    window_.TileMDIChildrenColumns();
}

// Finds the clip under the cursor and goes by its type: 2 and 6 turn the beat marks on, while the
// others get a message bar with links to reclassify the clip.
void MainDialogViewCommandsFacet::DetectBeatsForClip()
{
    if (!creation_.RequireOpenFile(true, 10007))
        return;
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (!window || !window->Document())
        return;
    const KREditDocument& d = *window->Document();
    uint32_t type = 0;
    LSoundTime position = 0;
    for (const LCutListSegment& segment : d.sound.GetSegments()) {
        // Positions are summed along the cut list, each segment covering its start but not its
        // end. With lengths 100 and 50 and the cursor at 120, the first test fails, position
        // becomes 100 and the second segment matches. A cursor at 150 matches none, so type stays
        // 0 and the "can't be classified" text is used.
        if (d.cursor >= position && d.cursor < position + segment.length) {
            type = window->mainView.GetSegmentClipType(segment.id);
            break;
        }
        position += segment.length;
    }
    if (type == 2 || type == 6) {
        layout_.SetBeatMarks(true);
        return;
    }
    const char* text =
        type == 1   ? "Clip is classified as Voice, please change to Music or Percussion for beat "
                      "detection."
        : type == 5 ? "Clip is classified as Mixed, please change to Music or Percussion for beat "
                      "detection."
                    : "Clip can't be classified, please change to Music or Percussion for beat "
                      "detection.";
    host_.ShowMessageBarLinks(text, "Classify as Music", 2078, "Classify as Percussion", 2079, nullptr, -1, 0);
}

void MainDialogViewCommandsFacet::ZoomFull()
{
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (!window || !window->Document())
        return;
    window->SetVisibleRange(0, window->Length(), 4, false);
    play_.ZoomKeepingPlayPosition(window);
    IncrementUsageCounter("CmZoomFull");
}

void MainDialogViewCommandsFacet::RestoreDefaultView()
{
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (!window || !window->Document())
        return;
    window->SetChannelEditMode(0);
    window->DefaultVerticalZoom();
    window->SetVisibleRange(0, window->Length(), 4, false);
    layout_.LayoutCommandBar();
}

bool MainDialogViewCommandsFacet::SetChannelMuted(uint8_t channel)
{
    KRFileWindow* w = layout_.ActiveAudioFileWindow();
    // The channel is tested against both the mute count and the size of the mute vector, so the
    // smaller of the two sets the limit. A false result tells HandleViewCommand to skip the
    // redraw.
    if (!w || !w->Document() || channel >= w->channelMuteCount || channel >= w->channelMutes.size())
        return false;
    return layout_.ToggleChannelMute(channel);
}

bool MainDialogViewCommandsFacet::UnmuteAllChannels()
{
    KRFileWindow* w = layout_.ActiveAudioFileWindow();
    if (!w || !w->Document())
        return false;
    // With nothing muted, or an empty vector, the result is false and the caller skips a needless
    // redraw.
    if (std::none_of(w->channelMutes.begin(), w->channelMutes.end(), [](uint8_t m) { return m != 0; }))
        return false;
    return layout_.ClearAllChannelMutes();
}

void MainDialogViewCommandsFacet::RefreshAfterChannelMute()
{
    if (KRFileWindow* w = layout_.ActiveAudioFileWindow()) {
        w->mainView.Redraw();
        w->ruler.UpdateViewButtons();
    }
    window_.UpdateControls();
}

void MainDialogViewCommandsFacet::ToggleClipTypeColoringSetting()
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
        layout_.ToggleMulticolorMode();
    }
    layout_.ToggleClipTypeColouring();
}

void MainDialogViewCommandsFacet::CloseDocumentAreaWindow(int32_t id)
{
    // 203 lies inside the 200 to 207 range tested next, so it has to be caught here to reach its
    // own close call.
    if (id == 203) {
        clipboard_.CloseFFTWindow(window_.view.get());
        return;
    }
    if (id >= 200 && id <= 207) {
        if (std::unique_ptr<LWindow>* slot = windowTabs_.ToolWindowSlot(id))
            toolWindows_.CloseToolWindow(*slot);
        return;
    }
    // Container ids start at 400: 400 is the first entry of the file window list and 402 the
    // third. Ids from 208 to 399 give a negative index and are ignored.
    const int index = id - 400;
    if (index < 0)
        return;
    KRTabbedFileWindow* container = nullptr;
    std::vector<KRTabbedFileWindow*>& list = creation_.LockFileWindowList();
    if (size_t(index) < list.size())
        container = list[size_t(index)];
    // The list is locked only for the lookup and released before the close, which therefore does
    // not run under this lock. Windows are rearranged only when CloseTabbedWindow returns true.
    creation_.UnlockFileWindowList();
    if (container && save_.CloseTabbedWindow(container))
        activeFile_.AutoArrangeIfEnabled();
}

void MainDialogViewCommandsFacet::MixOpenFileIntoActive(int n)
{
    KRFileWindow* active = creation_.GetActiveFileWindow();
    if (!active || !creation_.activeContainer || n < 1)
        return;
    KRFileWindow* source = nullptr;
    // Closing windows are passed over without being counted. With A, a closing B and C, n = 2
    // picks C, because the && chain raises count only for A and C.
    int count = 0;
    for (auto& w : creation_.activeContainer->windows)
        if (w && !w->closing && ++count == n) {
            source = w.get();
            break;
        }
    if (!source || !source->Document() || source->Document()->path.empty())
        return;
    // A copy of the path, so the text handed to MixFile stays valid even if the source document
    // changes during the mix.
    const std::string path = source->Document()->path;
    active->MoveCursor(0);
    pasteMix_.MixFile(path.c_str(), false);
    quickActions_.ClearActiveWindowHighlight();
}

// Moves the windows that are not closing from the later containers into the first one, under the
// list lock, then makes the first container active and lays it out. With one container or none
// nothing moves, and the method returns after unlocking.
void MainDialogViewCommandsFacet::MoveFilesToTabs()
{
    KRFileWindow* active = creation_.GetActiveFileWindow();
    std::vector<KRTabbedFileWindow*>& list = creation_.LockFileWindowList();
    KRTabbedFileWindow* first = list.empty() ? nullptr : list.front();
    bool moved = false;
    for (size_t i = 1; first && i < list.size(); ++i) {
        KRTabbedFileWindow* from = list[i];
        // k advances only past a skipped window, since erasing shifts the next one into its place.
        // From A, a closing B and C: A goes, B is skipped at index 0, then C goes from index 1.
        for (size_t k = 0; k < from->windows.size();) {
            KRFileWindow* w = from->windows[k].get();
            // A closing window leaves with its container.
            if (!w || w->closing) {
                ++k;
                continue;
            }
            // Moving the owner out first keeps the window alive through the erase, so the plain
            // pointer w can still be used until Append takes the owner over.
            std::unique_ptr<KRFileWindow> owned = std::move(from->windows[k]);
            from->windows.erase(from->windows.begin() + long(k));
            // The old container has to let go of the window completely: its tab record, its tab
            // strip entry, whose id is the window's address, and the current pointer, which would
            // otherwise name a window it no longer owns.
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
    if (moved && creation_.closeState == 0)
        creation_.closeState = 2;
    creation_.UnlockFileWindowList();
    if (!moved || !first)
        return;
    creation_.activeContainer = first;
    // The window that was active before the move becomes current again if the first container now
    // holds it. A closing window may have stayed behind, and then the first container's own
    // current window is used.
    first->SetCurrentFileWindow(active && first->Contains(active) ? active : first->current);
    if (first->OuterView()) {
        int width = 0, height = 0;
        first->GetContentSize(&width, &height);
        first->OnSize(width, height);
    }
    activeFile_.AutoArrangeIfEnabled();
    host_.UpdateFileWindowLayout();
}

void MainDialogViewCommandsFacet::SelectAllCommand()
{
    KRFileWindow* window = creation_.GetActiveFileWindow();
    if (!creation_.HasActiveAudioFile() || !window || !window->Document())
        return;
    // Playback is stopped before the selection changes and started again after it. The state is
    // saved first, because the transport can no longer tell once it has been stopped.
    const bool wasPlaying = frame_.EditorTransport().IsPlaying();
    if (wasPlaying)
        frame_.StopTransport(true);
    SelectionRange all;
    all.start = 0;
    all.end = window->Length();
    window->SetSelection(all, 4);
    if (wasPlaying)
        host_.Play(-1);
    IncrementUsageCounter("SelectAll");
}

void MainDialogViewCommandsFacet::ClearRecentFilesList()
{
    creation_.recentFiles.clear();
    RecentFileRecord& record = MainRecentFileRecord();
    // A record bound to this window clears itself; otherwise the settings section is deleted
    // directly and the menu shown again. The list in memory is emptied either way, and
    // RefreshRecentFiles runs last.
    if (record.IsBoundTo(&window_)) {
        // Empties the section and stops merging the desktop's documents.
        record.Clear();
    } else {
        DeleteSettingsSection(kSettingsCurrentUser, "RecentFileList");
        ShowRecentFilesMenu(&window_);
    }
    fileCommands_.RefreshRecentFiles();
}

void MainDialogViewCommandsFacet::OpenSoundSettings()
{
    if (!OpenSoundPreferences())
        dialogs_->ShowNoSoundSettingsMessage();
}

// Chosen rows with ids 12, 34, 56 and 78 are saved as "12,34,56,78," with a count of 4, while the
// selection menu is given only the first three.
void MainDialogViewCommandsFacet::StoreSelectionMenuCommands(const std::vector<const KRContextMenuItem*>& chosen)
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
    if (KRFileWindow* window = creation_.GetActiveFileWindow())
        window->mainView.ShowSelectionMenu(1);
}

namespace {

// Rows keep the order and number of the table, so a row's index in the list is also its index in
// the table; RunSelectionCommandsDialog depends on this for its checks. A null name or description
// becomes empty text.
std::vector<CommandListRow> ListRows(const std::vector<KRContextMenuItem>& table)
{
    std::vector<CommandListRow> rows;
    for (const KRContextMenuItem& row : table)
        rows.push_back({row.id, row.name ? row.name : "", row.description ? row.description : ""});
    return rows;
}

} // namespace

bool ShownViewDialogs::RunSelectionCommandsDialog(std::vector<const KRContextMenuItem*>* chosen)
{
    // One check per row of the command table. The stored flags may be fewer than the rows, and
    // rows past their end start unticked.
    std::vector<uint8_t> checks(creation_.commandTable.size(), 0);
    for (size_t i = 0; i < checks.size() && i < creation_.selectionMenuFlags.size(); ++i)
        checks[i] = creation_.selectionMenuFlags[i] ? 1 : 0;
    if (!RunCustomizeContextMenuDialog(window_.view.get(), ListRows(creation_.commandTable), &checks))
        return false;
    creation_.selectionMenuFlags.assign(creation_.commandTable.size(), false);
    for (size_t i = 0; i < checks.size(); ++i)
        if (checks[i]) {
            creation_.selectionMenuFlags[i] = true;
            // Points into the command table itself, so it is valid only until that vector is
            // reallocated; the caller has to use it before the table changes.
            chosen->push_back(&creation_.commandTable[i]);
        }
    return true;
}

bool ShownViewDialogs::RunContextMenuCommandsDialog(std::vector<KRContextMenuItem>* rows)
{
    // The dialog posts the chosen effect's command to this window itself.
    return RunSelectEffectDialog(window_.view.get(), ListRows(*rows));
}

void ShownViewDialogs::ShowNoSoundSettingsMessage()
{
    LMessageBox box(window_.view.get(),
                    "No sound settings program is installed. Install pavucontrol, or use the sound "
                    "settings of your desktop.",
                    "Sound Settings");
    box.style = 0;
    box.Show();
}
