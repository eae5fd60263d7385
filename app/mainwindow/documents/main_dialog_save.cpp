// The main window's saves and closes: Save, Save As, closing one file window
// with its questions, a container, everything, the project question and the
// message bar after a save. The work is the file commands'; this side knows
// the containers and the deferred deletion of what it closed.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/shell/low_disk_space_prompt.h"
#include "editor/files/close_files.h"
#include "editor/files/save_commands.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/window/base/delete_list_item.h"

#include <algorithm>
#include <memory>

namespace {

// The action the guides wait for at their last step, "save the file".
constexpr uint32_t kActionSaved = 64;

class MainDialogSaveHost : public LSaveCommandHost
{
public:
    explicit MainDialogSaveHost(MainDialog* window) : window_(window) {}
    platform::View* CommandView() override { return window_->CommandView(); }
    LWindow* CommandWindow() override { return window_->CommandWindow(); }
    bool StopTransport() override { return window_->StopTransportForSave(); }
    bool SaveProjectToPath(const char* path) override { return window_->SaveOpenProjectToPath(path); }
    void AddRecentFile(const char* path) override { window_->AddRecentFile(path); }
    void OnDocumentSaved(KRFileWindow* w) override { window_->RefreshTabTitle(w); }
    void RenameFileInRegions(const char* newName, const char* oldName) override
    {
        window_->frameFacet.RenameFileInRegions(newName, oldName);
    }
    bool ConvertChannels(KRFileWindow* w, uint8_t channels) override
    {
        return window_->ConvertChannelsTo(w, channels);
    }
    bool MatchDocumentToFormat(KRFileWindow* w, const char* extension) override
    {
        // The conversions work on the active window only.
        matchSteps_ = w && w == window_->GetActiveFileWindow() && w->Document()
                          ? window_->MatchActiveToSaveFormat(extension, &w->Document()->sound)
                          : 0;
        return matchSteps_ > 0;
    }
    void UndoFormatMatch(KRFileWindow*) override
    {
        // Each conversion made one undo step.
        for (; matchSteps_ > 0; --matchSteps_)
            window_->RestoreUndoStateForActive(kUndoNewest);
    }
    LLowDiskSpaceDialogMaker LowDiskDialogMaker() override { return MakeLowDiskSpacePromptMaker(window_); }
    bool IsLosslessMP3Mode() override { return window_->lifeFacet.IsLosslessMP3Mode(); }
    LSoundPlayer* PreviewPlayer() override { return &window_->PreviewPlayer(); }

private:
    MainDialog* window_;
    int matchSteps_ = 0;
};

LSaveCommandHost* SaveHostOf(MainDialog* window)
{
    if (!window->saveHost)
        window->saveHost = std::make_unique<MainDialogSaveHost>(window);
    return window->saveHost.get();
}

void AddToSetting(const char* section, const char* name, int32_t amount)
{
    char text[32];
    snprintf(text, sizeof text, "%d", ReadSettingInt(section, name, 0) + amount);
    WriteSettingString(kSettingsCurrentUser, section, name, text);
}

KRTabbedFileWindow* ContainerOf(MainDialog* window, KRFileWindow* file)
{
    for (KRTabbedFileWindow* c : window->creationFacet.containerList)
        if (c->Contains(file))
            return c;
    return nullptr;
}

} // namespace

bool MainDialog::SaveCommand()
{
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document())
        return false;
    if (!HasSavedFile(window->Document()))
        return SaveAsCommand("");
    const bool saved = SaveFile(SaveHostOf(this), &saveState, ReadSaveFormatPromptSetting(), window);
    if (saved) {
        AddToSetting("Settings", "SaveCount", 1);
        ShowPostSaveMessage();
        IncrementUsageCounter("CmSave");
    }
    return saved;
}

bool MainDialog::SaveFileWindow(KRFileWindow* window)
{
    if (!window || window->closing)
        return false;
    creationFacet.ActivateFileWindow(window);
    return SaveCommand();
}

bool MainDialog::SaveAsCommand(const char* folder)
{
    if (!creationFacet.RequireOpenFile(true, 1005))
        return false;
    // A running guide's last step is the save.
    if (IsGuideRunning())
        NoteAction(kActionSaved);
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document() || window->Length() <= 0)
        return false;
    if (SaveFileAs(SaveHostOf(this), &saveState, window, folder ? folder : "")) {
        const std::string saved = window->Document()->path;
        const size_t dot = saved.rfind('.');
        const bool feed = dot != std::string::npos && strcasecmp(saved.c_str() + dot, ".rss") == 0;
        if (!window->closing && !feed) {
            // The window shows the file as it now is on disk.
            CloseAnswers answers;
            if (CloseFileWindow(ContainerOf(this, window), window, &answers))
                OpenFile(saved.c_str());
        }
        AddToSetting("Settings", "SaveCount", 1);
        ShowPostSaveMessage();
        IncrementUsageCounter("CmSaveAs");
        return true;
    }
    if (saveState.resultCode == kSaveCodeNone)
        return true;
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "CmSaveAs");
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason",
                       SaveResultReason(saveState.resultCode));
    saveState.resultCode = kSaveCodeNone;
    return false;
}

void MainDialog::ShowPostSaveMessage()
{
    PostSaveMessage message;
    if (!ChoosePostSaveMessage(&saveState, &message))
        return;
    messageBarKind = message.kind;
    dispatchFacet.lastMessageBarText = message.text;
    if (!view)
        return;
    if (!messageBar.BarView())
        messageBar.Create(this);
    auto link = [&](size_t i, const char** text, int32_t* command) {
        *text = i < message.links.size() ? message.links[i].first.c_str() : nullptr;
        *command = i < message.links.size() ? message.links[i].second : -1;
    };
    const char *t1, *t2;
    int32_t c1, c2;
    link(0, &t1, &c1);
    link(1, &t2, &c2);
    messageBar.Show(message.text.c_str(), t1, c1, t2, c2, nullptr, -1, message.closeCommand, 0);
}

bool MainDialog::CloseFileWindow(KRTabbedFileWindow* container, KRFileWindow* window, CloseAnswers* answers)
{
    if (!window) {
        window = GetActiveFileWindow();
        container = creationFacet.activeContainer;
        if (!window)
            return true;
    }
    if (!container)
        container = ContainerOf(this, window);
    if (!container || window->closing)
        return true;
    if (window == GetActiveFileWindow() && !StopTransportForSave())
        return false;
    KREditDocument* document = window->Document();
    if (document && !document->regions.empty()) {
        const int answer = AskRegionsWarning(CommandView());
        if (answer == 2)
            return false;
        if (answer == 1)
            SaveOpenProject();
    }
    if (document && document->modified) {
        if (!PromptSaveChanges(SaveHostOf(this), &saveState, window, answers)) {
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "CmClose");
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "UserCancelledSave");
            return false;
        }
    }
    if (answers && answers->toAsk > 0)
        --answers->toAsk;
    saveState.Forget(window);
    // Marks it closing, takes it and its project entry out; the object waits
    // on the deferred-deletion list.
    creationFacet.CloseFileWindow(window);
    if (container->TabCount() > 0 && (!container->current || container->current->closing))
        container->SetCurrentFileWindow(container->tabs.back().window);
    IncrementUsageCounter("CmClose");
    return true;
}

bool MainDialog::CloseTabbedWindow(KRTabbedFileWindow* container)
{
    if (!container)
        return true;
    const int32_t serial = container->serial;
    auto alive = [this, serial]() -> KRTabbedFileWindow* {
        for (KRTabbedFileWindow* c : creationFacet.containerList)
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
        if (container && container->TabCount() == tabs && container->current == current)
            break;
    }
    const std::string autoArrange = [] {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", value);
        return std::string(value);
    }();
    if (!autoArrange.empty() && autoArrange != "0")
        TileMDIChildrenRows();
    return true;
}

bool MainDialog::CloseAll()
{
    if (IsDocumentAreaHidden()) {
        IncrementUsageCounter("CmCloseAll");
        return true;
    }
    for (;;) {
        KRTabbedFileWindow* next = nullptr;
        for (KRTabbedFileWindow* c : creationFacet.containerList)
            if (c->TabCount() > 0) {
                next = c;
                break;
            }
        if (!next)
            break;
        const size_t before = creationFacet.GetOpenFileCount();
        if (!CloseTabbedWindow(next))
            return false;
        if (size_t(creationFacet.GetOpenFileCount()) == before)
            break; // nothing left that would close
    }
    IncrementUsageCounter("CmCloseAll");
    return true;
}

void MainDialog::RemoveAllFileWindows(KRTabbedFileWindow* container)
{
    if (!container)
        return;
    LockFileWindowList();
    for (auto& w : container->windows) {
        if (w->closing)
            continue;
        filesFacet.project.RemoveDocument(w->Document());
        saveState.Forget(w.get());
        w->closing = true;
    }
    creationFacet.closeState = 2;
    UnlockFileWindowList();
}

bool MainDialog::PromptSaveProject(bool onlyWithFile)
{
    // Without a file of its own there is nothing to ask with the flag.
    if (onlyWithFile && filesFacet.project.path.empty())
        return true;
    bool changed = filesFacet.project.modified || filesFacet.project.regionsModified || filesFacet.project.settingsModified;
    for (const KREditDocumentPtr& d : filesFacet.project.documents)
        changed = changed || (d && d->modified);
    if (!changed || creationFacet.GetOpenFileCount() == 0)
        return true;
    const int answer = AskSaveProject(CommandView());
    if (answer == 2)
        return false;
    // A save that failed or was cancelled counts as a cancel.
    if (answer == 1)
        return filesFacet.project.path.empty() ? SaveProjectAs() : SaveOpenProject();
    return true;
}

bool MainDialog::HandleSaveCloseCommand(int command)
{
    switch (command) {
    case 1004:
        if (!GetActiveFileWindow()) {
            creationFacet.RequireOpenFile(true, 1004);
            return true;
        }
        SaveCommand();
        return true;
    default:
        return false;
    }
}

void MainDialog::DeferDeletion(LWindowDeleteChildSafeListItemBase* item)
{
    if (!item)
        return;
    const bool first = deleteList.head == nullptr;
    deleteList.PushFront(item);
    if (!first)
        return;
    std::weak_ptr<int> token = deletionToken;
    platform::RunLoop::Post([this, token] {
        if (token.expired())
            return;
        DeleteAllItems(deleteList);
    });
}

bool MainDialog::ConfirmSaveChanges(KRFileWindow* window)
{
    CloseAnswers answers;
    answers.toAsk = 1;
    return PromptSaveChanges(SaveHostOf(this), &saveState, window, &answers);
}

bool MainDialog::SaveFileWindowAs(KRFileWindow* window, const char* path, bool showSettings)
{
    // A save asked for from outside (the command line): no format questions.
    return window && SaveFileToPath(SaveHostOf(this), &saveState, showSettings, window, path);
}
