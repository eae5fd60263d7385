// What the tab containers and file windows post to the main window: a
// container or window became active, a tab menu's entries (close the others,
// copy the tab's audio, tile, save, a window of its own), the waveform's
// menu, a channel soloed from the waveform, and audio dragged from one file
// window to another. Posted pointers are only followed once they are found
// among the open containers and windows.

#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/life/main_dialog_life_facet.h"
#include "app/mainwindow/editing/region_overlays.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"

#include "app/mainwindow/dispatch/main_dialog_menubar_facet.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/frame/main_dialog_layout_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "editor/commands/editor_frame.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/close_files.h"
#include "editor/files/file_names.h"
#include "editor/files/save_commands.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_gestures.h"
#include "platform/ui/view.h"
#include "toolkit/window/frames/main_window.h"

#include <algorithm>
#include <memory>

namespace {

// The waveform operation that moves the dragged selection.
constexpr int32_t kMoveAudioGesture = 14;

// Turns a posted number back into a container by comparing addresses against the open list.
// Nothing is read through the pointer before it matches, so an event that arrives after its
// container is gone gives null.
KRTabbedFileWindow* OpenContainer(MainDialogDocuments& w, int64_t p)
{
    auto* container = reinterpret_cast<KRTabbedFileWindow*>(p);
    if (!container)
        return nullptr;
    const auto& list = w.ContainerList();
    return std::find(list.begin(), list.end(), container) != list.end() ? container : nullptr;
}

// The container holding the window; null for a window that is not open.
KRTabbedFileWindow* ContainerOfWindow(MainDialogDocuments& w, int64_t p)
{
    auto* window = reinterpret_cast<KRFileWindow*>(p);
    if (!window)
        return nullptr;
    // The list supplies the live containers, and each is asked whether it holds the posted
    // pointer. The pointer itself is not followed here.
    for (KRTabbedFileWindow* container : w.ContainerList())
        if (container->Contains(window))
            return container;
    return nullptr;
}

// The same pointer comes back once some open container claims it. The closing flag is not looked
// at here, so a caller that cares has to test it.
KRFileWindow* OpenWindow(MainDialogDocuments& w, int64_t p)
{
    return ContainerOfWindow(w, p) ? reinterpret_cast<KRFileWindow*>(p) : nullptr;
}

// Drives the "close the others" loop: null means nothing is left to close. `keep` is only
// compared, so a null or foreign pointer there excludes no window at all.
KRFileWindow* FirstOtherWindow(KRTabbedFileWindow* container, KRFileWindow* keep)
{
    for (auto& window : container->windows)
        if (window.get() != keep && !window->closing)
            return window.get();
    return nullptr;
}

// A window marked closing can still sit in the vector, so its size may be larger than this count.
// With one open and one closing window the result is 1.
size_t OpenWindowCount(const KRTabbedFileWindow* container)
{
    return size_t(std::count_if(container->windows.begin(), container->windows.end(),
                                [](const auto& w) { return !w->closing; }));
}

} // namespace

// Puts a second window on the document of `source`, in a tab container made just for it. The two
// windows share the document rather than copying it, so an edit made in one is an edit to what the
// other shows. Null means that nothing was created and the source is untouched.
KRFileWindow* MainDialogFurnitureFacet::OpenSecondWindow(KRFileWindow* source)
{
    if (!source || source->closing || !source->document)
        return nullptr;
    auto second = std::make_unique<KRFileWindow>(window_.view.get(), nullptr, nullptr);
    second->document = source->document; // one more counted reference
    // Taken before the move below, which leaves `second` empty.
    KRFileWindow* made = second.get();
    facets_.files.CreateTabContainer();
    documents_.AttachFileWindow(std::move(second));
    facets_.project.GetProject()->AddDocument(source->document, true);
    if (KRTabbedFileWindow* activeContainer = documents_.ActiveContainer())
        activeContainer->RefreshTitle();
    made->mainView.Redraw();
    return made;
}

void MainDialogFurnitureFacet::RefreshRegionsInAllWindows()
{
    // The lock taken in the loop header lasts until the explicit unlock after the loop. An early
    // return added in between would leave the list locked.
    for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
        for (auto& w : container->windows)
            if (!w->closing)
                facets_.regionOverlays.SyncRegionOverlays(w.get());
    documents_.UnlockFileWindowList();
}

bool MainDialogLifeFacet::SaveTabFile(KRTabbedFileWindow* container, KRFileWindow* window)
{
    // The tab is brought forward even when there turns out to be nothing to save. False covers
    // both an unmodified document and a failed save, so it cannot be read as an error on its own.
    container->SetCurrentFileWindow(window);
    if (!IsUsableFileWindow(window) || !window->Document()->modified)
        return false;
    // The save routines act on the active file.
    documents_.ActivateFileWindow(window);
    // A document that has no file yet goes to Save As, and that result is returned directly:
    // neither the failure entries nor the status refresh below run for it.
    if (!HasSavedFile(window->Document()))
        return facets_.save.SaveAsCommand("");
    if (!facets_.save.SaveCommand()) {
        // The reason is written empty along with the command name, so a reason stored earlier does
        // not end up paired with this failure.
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "CmSave");
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "");
        return false;
    }
    facets_.activeFile.UpdateFormatStatus();
    return true;
}

void MainDialogLifeFacet::OnTabEvent(int32_t code, int64_t p1, int64_t p2)
{
    // The meaning of p1 and p2 depends on the code: mostly window or container pointers, but a
    // channel index for 152. Codes not listed are ignored.
    switch (code) {
    // The active container changes only if the posted one is still open and has a window that is
    // not closing. The refreshes below run either way, so a stale event still brings the layout
    // and the menu up to date.
    case 75: {
        KRTabbedFileWindow* container = OpenContainer(documents_, p1);
        if (container && OpenWindowCount(container) > 0)
            documents_.SetActiveContainer(container);
        facets_.play.RefreshAfterActivation();
        host_.UpdateFileWindowLayout();
        facets_.layout.LayoutCommandBar();
        facets_.menubar.BuildWindowMenu();
        window_.UpdateControls();
        return;
    }
    case 76: {
        // Zero names no window, so only the layout is brought up to date.
        if (!p1) {
            host_.UpdateFileWindowLayout();
            return;
        }
        KRTabbedFileWindow* activeContainer = documents_.ActiveContainer();
        KRFileWindow* current =
            activeContainer && activeContainer->TabCount() > 0 ? activeContainer->current : nullptr;
        // The posted pointer is merely compared with the current window of the active container.
        // An event about a background or already closed window therefore ends here.
        if (!current || current->closing || current != reinterpret_cast<KRFileWindow*>(p1))
            return;
        host_.UpdateFileWindowLayout();
        facets_.events.UpdateFileLengthStatus();
        facets_.activeFile.UpdateFormatStatus();
        facets_.menubar.BuildWindowMenu();
        facets_.layout.LayoutCommandBar();
        return;
    }
    case 78: {
        // The window tab bar numbers the containers from 400, the ids
        // SelectWindowTab takes.
        KRFileWindow* target = reinterpret_cast<KRFileWindow*>(p1);
        // Goes up by one for each container passed over, so the id follows the position in the
        // list: a window in the third container selects 402.
        int32_t id = 400;
        bool found = false;
        for (KRTabbedFileWindow* container : documents_.LockFileWindowList()) {
            const bool holds =
                std::any_of(container->windows.begin(), container->windows.end(),
                            [&](const auto& w) { return w.get() == target && !w->closing && w->Document(); });
            if (holds) {
                facets_.windowTabs.SelectWindowTab(id, container != documents_.ActiveContainer());
                found = true;
                // Leaves the loop instead of returning, because the list still has to be unlocked
                // below.
                break;
            }
            ++id;
        }
        // Shown after the selection, so that the menu opens on the tab it was asked for. Without a
        // matching window no menu appears.
        if (found && furniture_.windowUtilities.showEditContextMenu)
            furniture_.windowUtilities.showEditContextMenu();
        documents_.UnlockFileWindowList();
        return;
    }
    case 139: {
        KRTabbedFileWindow* container = OpenContainer(documents_, p1);
        if (!container)
            return;
        KRFileWindow* keep = reinterpret_cast<KRFileWindow*>(p2);
        // Closing a window changes the container's list, so the next candidate is looked up from
        // the start on each turn instead of keeping an iterator. The loop relies on a successful
        // close removing the window or marking it closing; otherwise the same one would be found
        // again.
        for (;;) {
            KRFileWindow* window = FirstOtherWindow(container, keep);
            if (!window) {
                host_.UpdateFileWindowLayout();
                return;
            }
            container->SetCurrentFileWindow(window);
            // Made anew for each window, so an answer given for one file is not carried over to
            // the next.
            CloseAnswers answers;
            answers.toAsk = 1;
            if (!facets_.save.CloseFileWindow(container, window, &answers))
                return; // the user kept this one: the rest stay too
        }
    }
    case 140: {
        KRFileWindow* window = OpenWindow(documents_, p1);
        // The document's whole cut list goes to the clipboard; the selection plays no part.
        const LCutListAudio* sound = window ? GetDocumentCutList(window->Document()) : nullptr;
        if (!sound)
            return;
        bool cleared = false;
        CopyAudioToClipboard(&cleared, *sound);
        return;
    }
    // All three can move the window into a container of its own. 146 stops there, while 141 and
    // 142 go on to tile, horizontally or in columns.
    case 141:
    case 142:
    case 146: {
        KRTabbedFileWindow* container = OpenContainer(documents_, p1);
        KRFileWindow* window = reinterpret_cast<KRFileWindow*>(p2);
        if (!container || !window || !container->Contains(window) || window->closing)
            return;
        // For the tiling codes a window that is alone in its container needs no move. With two or
        // more open it is split off first, so that there is something to tile.
        if (code == 146 || OpenWindowCount(container) >= 2) {
            // The old window leaves only once the new one shows the document.
            if (furniture_.windowUtilities.openSecondWindow &&
                furniture_.windowUtilities.openSecondWindow(window)) {
                documents_.CloseFileWindow(window);
                // Closing may have taken away the current tab. The last remaining one takes over,
                // and the count is tested first so that `back()` is not called on an empty list.
                if (container->TabCount() > 0 && (!container->current || container->current->closing))
                    container->SetCurrentFileWindow(container->tabs.back().window);
                if (furniture_.windowUtilities.refreshRegionsInAllWindows)
                    furniture_.windowUtilities.refreshRegionsInAllWindows();
            }
        }
        if (code == 146)
            return;
        // Reached for 141 and 142 even if no window was moved, and done before the tiling.
        if (furniture_.windowUtilities.setAutoArrange)
            furniture_.windowUtilities.setAutoArrange(false);
        if (code == 141)
            host_.TileHorizontally();
        else
            window_.TileMDIChildrenColumns();
        host_.UpdateFileDependentViews(false);
        return;
    }
    case 143: {
        KRTabbedFileWindow* container = OpenContainer(documents_, p1);
        KRFileWindow* window = reinterpret_cast<KRFileWindow*>(p2);
        if (container && window && container->Contains(window))
            SaveTabFile(container, window);
        return;
    }
    case 152: {
        KRFileWindow* window = facets_.layout.ActiveAudioFileWindow();
        KREditDocument* document = window ? window->Document() : nullptr;
        if (!document)
            return;
        const int64_t channels = document->sound.GetChannels();
        // Soloing needs at least two channels, mute flags that match the sound's channel count and
        // an index within it. If one of these fails the mutes stay as they are, though playback is
        // still restarted and the use counted.
        if (int64_t(window->channelMuteCount) == channels &&
            int64_t(window->channelMutes.size()) >= channels && channels >= 2 && p1 >= 0 && p1 < channels) {
            // Mutes everything, then reopens the one channel: p1 = 1 in a stereo file gives {1,
            // 0}. Earlier mutes are overwritten, and repeating the event does not toggle the solo
            // off.
            std::fill_n(window->channelMutes.begin(), channels, uint8_t(1));
            window->channelMutes[size_t(p1)] = 0;
            window->mainView.Redraw();
        }
        facets_.layout.RestartPlayback();
        IncrementUsageCounter("MuteChan");
        facets_.layout.RedrawActiveWaveform();
        return;
    }
    case 223: {
        KRFileWindow* source = OpenWindow(documents_, p1);
        KRFileWindow* target = OpenWindow(documents_, p2);
        if (!source || !target || !source->Document() || !target->Document())
            return;
        // Read before anything is cut, since cutting can change the document the cursor belongs
        // to.
        LSoundTime position = target->Document()->cursor;
        const bool move = source->mainView.Gesture().kind == kMoveAudioGesture || source->moveOnNextDrag;
        if (!move) {
            if (frame_.CopySelection(source))
                frame_.Paste(target, position);
            return;
        }
        // Within one window the cut shifts what lies behind it. With 100 to 300 selected and the
        // cursor at 500, the cut takes out 200 and the paste goes to 300. A cursor before 100
        // needs no correction, and one from 100 to 300 inclusive would drop the audio onto itself,
        // so nothing happens.
        if (source == target) {
            const KREditDocument& d = *source->Document();
            const LSoundTime start = std::min(d.selectionStart, d.selectionEnd);
            const LSoundTime end = std::max(d.selectionStart, d.selectionEnd);
            if (position >= start && position <= end)
                return;
            if (position > end)
                position -= end - start;
        }
        // The paste depends on the cut having succeeded, otherwise the clipboard could hold
        // something older. The flag is cleared in both cases, so it serves for one drag only.
        const bool cut = frame_.CutSelection(source);
        source->moveOnNextDrag = false;
        if (cut)
            frame_.Paste(target, position);
        return;
    }
    default:
        return;
    }
}
