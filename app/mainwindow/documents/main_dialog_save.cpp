// The main window's saves and closes: Save, Save As, closing one file window
// with its questions, a container, everything, the project question and the
// message bar after a save. The work is the file commands'; this side knows
// the containers and the deferred deletion of what it closed. The window's
// save-changes question and save to a given path (file commands, command
// line) go through the facet's save host and state.

#include "app/mainwindow/documents/main_dialog_save_facet.h"

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/guide/guide_running.h"
#include "app/shell/low_disk_space_prompt.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/close_files.h"
#include "editor/files/file_command_host.h"
#include "editor/files/save_commands.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/window/base/delete_list_item.h"
#include "toolkit/window/frames/main_window.h"

#include <algorithm>
#include <memory>

namespace {

// The action the guides wait for at their last step, "save the file".
constexpr uint32_t kActionSaved = 64;

// The save commands' view of the main window.
class WindowSaveCommands : public LSaveCommandHost
{
public:
    // Keeps references only, and the facet it points back to owns it through saveHost, so it must
    // not be used after the facet or the window is gone.
    WindowSaveCommands(LDocumentHostMainWindow& window, KREditorFrame& frame, LFileCommandHost& commands,
                       MainDialogSaveHost& host, MainDialogSaveFacet& saves, MainDialogSaveFacet::Neighbours facets)
        : window_(window), frame_(frame), commands_(commands), host_(host), saves_(saves), facets_(facets)
    {
    }
    platform::View* CommandView() override { return commands_.FileCommandWindow().CommandView(); }
    LWindow* CommandWindow() override { return commands_.FileCommandWindow().CommandWindow(); }
    bool StopTransport() override { return host_.StopTransportForSave(); }
    bool SaveProjectToPath(const char* path) override { return saves_.SaveProjectToPath(path); }
    void AddRecentFile(const char* path) override { commands_.FileCommandWindow().AddRecentFile(path); }
    void OnDocumentSaved(KRFileWindow* w) override { commands_.FileWindowList().RefreshTabTitle(w); }
    void RenameFileInRegions(const char* newName, const char* oldName) override
    {
        facets_.frame.RenameFileInRegions(newName, oldName);
    }
    bool ConvertChannels(KRFileWindow* w, uint8_t channels) override { return facets_.conversion.ConvertChannelsTo(w, channels); }
    // Remembers how many conversions were made, for UndoFormatMatch. A window that is null, not
    // active or without a document gives 0 steps, so the result is false and there is nothing to
    // take back.
    bool MatchDocumentToFormat(KRFileWindow* w, const char* extension) override
    {
        // The conversions work on the active window only.
        matchSteps_ = w && w == frame_.EditorDocuments().GetActiveFileWindow() && w->Document()
                          ? facets_.conversion.MatchActiveToSaveFormat(extension, &w->Document()->sound)
                          : 0;
        return matchSteps_ > 0;
    }
    // After a match of two conversions the newest undo state is restored twice and the count ends
    // at 0, so a second call does nothing. The window argument is not used: the restore works on
    // the active window, which must still be the one that was matched.
    void UndoFormatMatch(KRFileWindow*) override
    {
        // Each conversion made one undo step.
        for (; matchSteps_ > 0; --matchSteps_)
            frame_.RestoreUndoStateForActive(kUndoNewest);
    }
    LLowDiskSpaceDialogMaker LowDiskDialogMaker() override { return MakeLowDiskSpacePromptMaker(&window_); }
    bool IsLosslessMP3Mode() override { return facets_.life.IsLosslessMP3Mode(); }
    LSoundPlayer* PreviewPlayer() override { return &host_.PreviewPlayer(); }

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    LFileCommandHost& commands_;
    MainDialogSaveHost& host_;
    MainDialogSaveFacet& saves_;
    MainDialogSaveFacet::Neighbours facets_;
    int matchSteps_ = 0;
};

// The counter is kept as text: it is read as a number, 0 when missing, and written back in
// decimal. A 32-bit value needs at most 11 characters and the closing null, so 32 are enough.
void AddToSetting(const char* section, const char* name, int32_t amount)
{
    char text[32];
    snprintf(text, sizeof text, "%d", ReadSettingInt(section, name, 0) + amount);
    WriteSettingString(kSettingsCurrentUser, section, name, text);
}

// Null when no container holds the file, which the callers must allow for.
KRTabbedFileWindow* ContainerOf(MainDialogDocuments& documents, KRFileWindow* file)
{
    for (KRTabbedFileWindow* c : documents.ContainerList())
        if (c->Contains(file))
            return c;
    return nullptr;
}

} // namespace

// Built at the first call and then kept, so all saves share one host. The match count has to last
// from MatchDocumentToFormat to UndoFormatMatch, which a new host for each call would lose. The
// pointer stays the facet's.
LSaveCommandHost* MainDialogSaveFacet::SaveHost()
{
    if (!saveHost)
        saveHost = std::make_unique<WindowSaveCommands>(window_, frame_, commands_, host_, *this, facets_);
    return saveHost.get();
}

bool MainDialogSaveFacet::SaveCommand()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document())
        return false;
    // Save As counts the save and shows the message itself, so this path returns at once and
    // nothing is counted twice.
    if (!HasSavedFile(window->Document()))
        return SaveAsCommand("");
    const bool saved = SaveFile(SaveHost(), &saveState, ReadSaveFormatPromptSetting(), window);
    if (saved) {
        AddToSetting("Settings", "SaveCount", 1);
        ShowPostSaveMessage();
        IncrementUsageCounter("CmSave");
    }
    return saved;
}

bool MainDialogSaveFacet::SaveFileWindow(KRFileWindow* window)
{
    if (!window || window->closing)
        return false;
    // SaveCommand takes no window and saves the active one, so the wanted window is made active
    // first and is not switched back afterwards.
    documents_.ActivateFileWindow(window);
    return SaveCommand();
}

bool MainDialogSaveFacet::SaveAsCommand(const char* folder)
{
    if (!documents_.RequireOpenFile(true, 1005))
        return false;
    // A running guide's last step is the save.
    if (facets_.guide.IsGuideRunning())
        frame_.EditorWindowNotes().NoteAction(kActionSaved);
    KRFileWindow* window = documents_.GetActiveFileWindow();
    // An empty sound is not saved: a length of 0 returns false before the save panel is reached.
    if (!window || !window->Document() || window->Length() <= 0)
        return false;
    if (SaveFileAs(SaveHost(), &saveState, window, folder ? folder : "")) {
        // A copy, not a reference: the window is closed below and its document may go with it,
        // while the path is still needed to open the file again.
        const std::string saved = window->Document()->path;
        // For "show.RSS" the part from the last dot is ".RSS", which matches without regard to
        // case, so the window is left as it is. A path without a dot is never taken for a feed.
        const size_t dot = saved.rfind('.');
        const bool feed = dot != std::string::npos && strcasecmp(saved.c_str() + dot, ".rss") == 0;
        if (!window->closing && !feed) {
            // The window shows the file as it now is on disk.
            CloseAnswers answers;
            // The close can still ask its own questions. If the user refuses there, the window
            // stays and the file is not opened a second time, but the save is counted all the
            // same.
            if (CloseFileWindow(ContainerOf(documents_, window), window, &answers))
                files_.OpenFile(saved.c_str());
        }
        AddToSetting("Settings", "SaveCount", 1);
        ShowPostSaveMessage();
        IncrementUsageCounter("CmSaveAs");
        return true;
    }
    // An attempt that ended without a result code also returns true, though it is neither counted
    // nor announced. True alone therefore does not tell a caller that a file was written.
    if (saveState.resultCode == kSaveCodeNone)
        return true;
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "CmSaveAs");
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason",
                       SaveResultReason(saveState.resultCode));
    // Cleared once the reason is stored, so that this code is not taken for the result of the next
    // attempt.
    saveState.resultCode = kSaveCodeNone;
    return false;
}

void MainDialogSaveFacet::ShowPostSaveMessage()
{
    PostSaveMessage message;
    if (!ChoosePostSaveMessage(&saveState, &message))
        return;
    // Kind and text are recorded before the view is tested, so they are up to date even when there
    // is no window to show the bar in.
    facets_.messageBar.SetMessageBarKind(message.kind);
    facets_.dispatch.lastMessageBarText = message.text;
    if (!window_.view)
        return;
    if (!window_.messageBar.BarView())
        window_.messageBar.Create(&window_);
    // Fills one link slot, or marks it unused with a null text and command -1. With a single link,
    // slot 0 gets its text and command and slot 1 gets null and -1. The texts point into message,
    // which must live until Show returns.
    auto link = [&](size_t i, const char** text, int32_t* command) {
        *text = i < message.links.size() ? message.links[i].first.c_str() : nullptr;
        *command = i < message.links.size() ? message.links[i].second : -1;
    };
    const char *t1, *t2;
    int32_t c1, c2;
    link(0, &t1, &c1);
    link(1, &t2, &c2);
    window_.messageBar.Show(message.text.c_str(), t1, c1, t2, c2, nullptr, -1, message.closeCommand, 0);
}

// All questions come before anything is removed, so a false return leaves the window open. True
// means that the caller may go on, which includes the cases where there was nothing to close. A
// null window stands for the active one, and its container then replaces the one passed in.
bool MainDialogSaveFacet::CloseFileWindow(KRTabbedFileWindow* container, KRFileWindow* window, CloseAnswers* answers)
{
    if (!window) {
        window = documents_.GetActiveFileWindow();
        container = documents_.ActiveContainer();
        if (!window)
            return true;
    }
    if (!container)
        container = ContainerOf(documents_, window);
    if (!container || window->closing)
        return true;
    // Only closing the active window has to stop the transport; if it cannot be stopped, the close
    // is given up.
    if (window == documents_.GetActiveFileWindow() && !host_.StopTransportForSave())
        return false;
    KREditDocument* document = window->Document();
    // The analyzers' silence suggestions ride in the same list (an undo step
    // copies them in), but they are not the user's regions to lose.
    if (document && std::any_of(document->regions.begin(), document->regions.end(),
                                [](const RegionNode& r) { return !IsSilenceSuggestion(r); })) {
        // Answer 2 cancels the close, 1 saves the project first, and any other answer goes on
        // without saving it.
        const int answer = AskRegionsWarning(commands_.FileCommandWindow().CommandView());
        if (answer == 2)
            return false;
        if (answer == 1)
            frame_.EditorProjectSaves().SaveProject();
    }
    if (document && document->modified) {
        if (!PromptSaveChanges(SaveHost(), &saveState, window, answers)) {
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "CmClose");
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "UserCancelledSave");
            return false;
        }
    }
    // Counts down for every window that gets this far, whether or not it had changes to ask about:
    // three tabs go 3, 2, 1, 0. The test for 0 keeps the unsigned count from wrapping round.
    if (answers && answers->toAsk > 0)
        --answers->toAsk;
    saveState.Forget(window);
    // Marks it closing, takes it and its project entry out; the object waits
    // on the deferred-deletion list.
    documents_.CloseFileWindow(window);
    // If the closed window was the current one, the last remaining tab takes its place: closing B
    // among A, B and C makes C current.
    if (container->TabCount() > 0 && (!container->current || container->current->closing))
        container->SetCurrentFileWindow(container->tabs.back().window);
    IncrementUsageCounter("CmClose");
    // The status bar and the tool windows showed the closed file's figures.
    files_.UpdateFileDependentViews(false);
    return true;
}

bool MainDialogSaveFacet::CloseTabbedWindow(KRTabbedFileWindow* container)
{
    if (!container)
        return true;
    // Closing the last file can take the container away, so its serial is kept and the container
    // is looked up again after each close. The old pointer must not be followed until alive() has
    // returned it.
    const int32_t serial = container->serial;
    auto alive = [this, serial]() -> KRTabbedFileWindow* {
        for (KRTabbedFileWindow* c : documents_.ContainerList())
            if (c->serial == serial)
                return c;
        return nullptr;
    };
    CloseAnswers answers;
    answers.toAsk = uint32_t(container->TabCount());
    while ((container = alive()) && container->TabCount() > 0) {
        const size_t tabs = container->TabCount();
        KRFileWindow* current = container->current ? container->current : container->tabs.front().window;
        if (!CloseFileWindow(container, current, &answers))
            return false;
        container = alive();
        // CloseFileWindow also returns true for a window that is already closing. If the tab count
        // and the current window are both unchanged, another round would do the same again, so the
        // loop stops.
        if (container && container->TabCount() == tabs && container->current == current)
            break;
    }
    const std::string autoArrange = [] {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", value);
        return std::string(value);
    }();
    // The setting is judged as text: missing, empty or "0" means off, and anything else arranges
    // the windows.
    if (!autoArrange.empty() && autoArrange != "0")
        window_.TileMDIChildrenRows();
    return true;
}

bool MainDialogSaveFacet::CloseAll()
{
    if (documents_.IsDocumentAreaHidden()) {
        IncrementUsageCounter("CmCloseAll");
        return true;
    }
    // The search starts from the front of the list in each round, because closing a container
    // changes the list. Empty containers are passed over.
    for (;;) {
        KRTabbedFileWindow* next = nullptr;
        for (KRTabbedFileWindow* c : documents_.ContainerList())
            if (c->TabCount() > 0) {
                next = c;
                break;
            }
        if (!next)
            break;
        const size_t before = documents_.GetOpenFileCount();
        if (!CloseTabbedWindow(next))
            return false;
        // A round that closed no file ends the loop, which would otherwise pick the same container
        // for ever. The result is still true, as nobody cancelled.
        if (size_t(documents_.GetOpenFileCount()) == before)
            break; // nothing left that would close
    }
    IncrementUsageCounter("CmCloseAll");
    return true;
}

// Nothing is asked here, so unsaved changes are dropped. The windows are only marked closing,
// after their documents have left the project and the save state has forgotten them.
void MainDialogSaveFacet::RemoveAllFileWindows(KRTabbedFileWindow* container)
{
    if (!container)
        return;
    documents_.LockFileWindowList();
    for (auto& w : container->windows) {
        if (w->closing)
            continue;
        files_.project.RemoveDocument(w->Document());
        saveState.Forget(w.get());
        w->closing = true;
    }
    facets_.creation.closeState = 2;
    documents_.UnlockFileWindowList();
}

bool MainDialogSaveFacet::PromptSaveProject(bool onlyWithFile)
{
    // Without a file of its own there is nothing to ask with the flag.
    if (onlyWithFile && files_.project.path.empty())
        return true;
    // Any one of the project's three flags, or a single modified document, is enough to ask. With
    // no file open the question is skipped, whatever the flags say.
    bool changed = files_.project.modified || files_.project.regionsModified || files_.project.settingsModified;
    for (const KREditDocumentPtr& d : files_.project.documents)
        changed = changed || (d && d->modified);
    if (!changed || documents_.GetOpenFileCount() == 0)
        return true;
    const int answer = AskSaveProject(commands_.FileCommandWindow().CommandView());
    if (answer == 2)
        return false;
    // A save that failed or was cancelled counts as a cancel.
    if (answer == 1)
        return files_.project.path.empty() ? frame_.EditorProjectSaves().SaveProjectAs() : frame_.EditorProjectSaves().SaveProject();
    return true;
}

// The result tells whether the command was handled here, not whether the save worked: 1004 returns
// true even after a failed or cancelled save.
bool MainDialogSaveFacet::HandleSaveCloseCommand(int command)
{
    switch (command) {
    case 1004:
        if (!documents_.GetActiveFileWindow()) {
            documents_.RequireOpenFile(true, 1004);
            return true;
        }
        SaveCommand();
        return true;
    default:
        return false;
    }
}

void MainDialogSaveFacet::DeferDeletion(LWindowDeleteChildSafeListItemBase* item)
{
    if (!item)
        return;
    // Only the item that finds the list empty posts the clean-up. Three items put on before the
    // post runs are deleted together by that one post.
    const bool first = window_.deleteList.head == nullptr;
    window_.deleteList.PushFront(item);
    if (!first)
        return;
    // The post may run after the window is gone. It therefore carries the weak token and a plain
    // pointer, and touches the pointer only while the token is alive.
    std::weak_ptr<int> token = alive_;
    LDocumentHostMainWindow* window = &window_;
    platform::RunLoop::Post([window, token] {
        if (token.expired())
            return;
        DeleteAllItems(window->deleteList);
    });
}

// A null window gives false without a save. Otherwise it shares the host and the save state with
// the menu's saves.
bool MainDialogCmdlineFacet::SaveFileWindowAs(KRFileWindow* window, const char* path, bool showSettings)
{
    // A save asked for from outside (the command line): no format questions.
    return window &&
           SaveFileToPath(facets_.save.SaveHost(), &facets_.save.saveState, showSettings, window, path);
}
