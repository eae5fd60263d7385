// The main window's bookmark list window and its region and bookmark
// commands: the commands live in the editor and reach the main window
// through the host below.

#include "app/mainwindow/main_dialog.h"

#include "app/shell/low_disk_space_prompt.h"
#include "editor/files/save_format_dialogs.h"
#include "editor/files/save_sound.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The progress task "Saving..." a region is written in.
class RegionSaveTask : public LTaskWorker
{
public:
    RegionSaveTask(LWindow* owner, SaveRequest* request)
        : LTaskWorker(owner, "Saving...", 0), request_(request)
    {
    }
    void Run() override { result = SaveSoundAsFile(this, request_); }
    int result = kSaveSoundFailed;

private:
    SaveRequest* request_;
};

class MainDialogRegionHost : public KRBookmarkRegionHost
{
public:
    explicit MainDialogRegionHost(MainDialog& d) : dialog(d) {}

    KREditorFrame& EditorFrame() override { return dialog; }
    RegionList* Regions() override { return &dialog.filesFacet.project.regions; }
    RegionList* TrimRegions() override { return &dialog.filesFacet.project.trimRegions; }
    void MarkProjectModified() override { dialog.filesFacet.project.modified = true; }
    std::vector<std::vector<KRFileWindow*>> OpenFileWindows() override { return dialog.OpenFileWindows(); }
    void BeginWindowWalk() override { dialog.BeginWindowWalk(); }
    void EndWindowWalk() override { dialog.EndWindowWalk(); }
    platform::View* CommandView() override { return dialog.CommandView(); }
    bool AllowAnotherFile() override { return dialog.AllowAnotherFile(); }
    void CascadeWindows() override { dialog.CascadeMDIChildren(); }
    int SaveSoundToFile(const LCutListAudio& sound, const char* path) override
    {
        SaveRequest request;
        request.sound = &sound;
        request.path = path;
        request.owner = dialog.CommandView();
        request.lowDiskDialog = MakeLowDiskSpacePromptMaker(&dialog);
        RegionSaveTask task(dialog.CommandWindow(), &request);
        task.RunWithProgress(dialog.CommandView());
        return task.result;
    }
    void OpenSoundAsNewFile(const LCutListAudio& sound, const char* name) override
    {
        auto window = std::make_unique<KRFileWindow>(dialog.view.get(), name, &sound);
        dialog.AddNewFileWindow(std::move(window), false);
    }
    void ShowSaveFormatSettings(platform::View* owner, const char* extension, uint32_t rate,
                                uint8_t channels) override
    {
        ShowSaveFormatOptionsDialog(extension, "", owner, rate, channels, true, SaveFormatOptionsRequest());
    }
    void ActivateFileWindow(KRFileWindow* window) override { dialog.creationFacet.ActivateFileWindow(window); }
    void Play(LSoundTime position) override { dialog.Play(position); }
    void MoveCursorTo(LSoundTime position) override
    {
        if (KRFileWindow* w = dialog.GetActiveFileWindow()) {
            w->SetCursorPosition(position, kSourceOther);
            w->EnsureVisible(position);
        }
    }
    BookmarkDlg* BookmarkListWindow() override { return dialog.BookmarkListDialog(); }
    void RefreshRegionList(const char*) override { dialog.RefreshRegionListDialog(); }
    bool ShowOpenFileFirstPrompt(int command) override
    {
        if (dialog.creationFacet.HasActiveAudioFile())
            return false;
        dialog.dispatchFacet.OpenFilePrompt().ShowOpenFileFirstPrompt(command);
        return true;
    }
    bool IsRecorderActive() override { return dialog.RecorderActive(); }
    void NoteStopInAssistant() override
    {
        dialog.NoteAction(4);
        // The stop-recording hint may show again.
        if (dialog.pasteCommandsFacet.assistantBar)
            dialog.pasteCommandsFacet.assistantBar->assistant.Task().actions.flags[kGuideStopHintShown] = false;
    }

    MainDialog& dialog;
};

} // namespace

KRBookmarkRegionHost& MainDialog::RegionCommandHost()
{
    if (!regionCommandHost)
        regionCommandHost = std::make_unique<MainDialogRegionHost>(*this);
    return *regionCommandHost;
}

BookmarkDlg* MainDialog::BookmarkListDialog()
{
    return dynamic_cast<BookmarkDlg*>(eventsFacet.bookmarkListWindow.get());
}

bool MainDialogRefreshFacet::IsBookmarkListOpen()
{
    auto* list = dynamic_cast<BookmarkDlg*>(toolWindows_.BookmarkListWindow());
    return list && list->view;
}

void MainDialog::RefreshBookmarkListDialog()
{
    if (BookmarkDlg* list = BookmarkListDialog())
        list->RefreshList(0);
}

// The bookmark events' view of the list window's rows; nothing while it is closed.
void MainDialog::FillBookmarkRow(int32_t row, const BookmarkNode& bookmark)
{
    if (BookmarkDlg* list = BookmarkListDialog())
        list->FillRow(row, bookmark);
}

void MainDialog::SelectBookmarkRow(int32_t row)
{
    if (BookmarkDlg* list = BookmarkListDialog(); list && list->view)
        LListView::SelectRow(list->view.get(), kBookmarkListId, row);
}

int32_t MainDialog::FirstSelectedBookmarkRow()
{
    BookmarkDlg* list = BookmarkListDialog();
    return list && list->view ? LListView::GetFirstSelectedRow(list->view.get(), kBookmarkListId) : -1;
}

void MainDialog::RefillBookmarkList(int32_t row)
{
    if (BookmarkDlg* list = BookmarkListDialog())
        list->RefreshList(row);
}

// Command+Delete and Command+Forward Delete in the list delete the selected rows.
bool MainDialog::BookmarkListKey(LKey key)
{
    constexpr uint8_t kVkDelete = 0x33, kVkForwardDelete = 0x75;
    BookmarkDlg* list = BookmarkListDialog();
    if (!list || !(key.Modifiers() & (kLKeyCommand >> 16)) ||
        (key.KeyCode() != kVkDelete && key.KeyCode() != kVkForwardDelete))
        return false;
    list->OnCommand(kBookmarkDelete, 0);
    return true;
}

void MainDialog::BeginBookmarkRename()
{
    if (BookmarkDlg* list = BookmarkListDialog())
        list->OnCommand(kBookmarkRename, 0);
}

void MainDialog::ShowBookmarkList()
{
    bool hasWindow = false, hasBookmark = false;
    for (const auto& group : OpenFileWindows())
        for (KRFileWindow* w : group) {
            hasWindow = true;
            hasBookmark = hasBookmark || (w->Document() && !w->Document()->bookmarks.empty());
        }
    if (!hasWindow || !hasBookmark)
        return;
    const int width = int(106.7 * charWidthPixels + 0.5);
    const int height = int(23.0 * charHeightPixels + 0.5);
    BookmarkDlg* list = BookmarkListDialog();
    if (list && list->view) {
        ActivateMDIChild(list->view.get());
        list->RestoreFramePlacement(kBookmarkListPlacementKey, width, height);
    } else {
        if (!list) {
            LockFileWindowList();
            auto made = std::make_unique<BookmarkDlg>([this] { return OpenFileWindows(); });
            UnlockFileWindowList();
            list = made.get();
            eventsFacet.bookmarkListWindow = std::move(made);
        }
        list->hostView = view.get();
        list->CreateFrame(view.get(), width, height, "Bookmark List");
        if (list->frame)
            list->frame->SetMinimumSize(200, 200);
        activeRefreshFacet.AutoArrangeIfEnabled();
        UpdateFileDependentViews(false);
    }
    char count[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "BookmarkListRunCount", "0", count);
    char next[32];
    snprintf(next, sizeof next, "%ld", std::strtol(count, nullptr, 10) + 1);
    WriteSettingString(kSettingsCurrentUser, "Settings", "BookmarkListRunCount", next);
    UpdateControls();
    IncrementUsageCounter("OpBkmkLst");
}

void MainDialog::AddRegion(bool quiet, bool pastedClip)
{
    ::AddRegion(RegionCommandHost(), quiet, pastedClip);
}

void MainDialog::DeleteRegions(uint32_t id, const uint32_t* ids, int32_t count)
{
    std::vector<uint32_t> list;
    if (ids && count > 0)
        list.assign(ids, ids + count);
    else
        list.push_back(id);
    ::DeleteRegions(RegionCommandHost(), list);
}

bool MainDialog::SaveRegionAs(uint32_t id)
{
    return ::SaveRegionAs(RegionCommandHost(), id);
}

void MainDialog::CopyRegionToNewFile(uint32_t id)
{
    ::CopyRegionToNewFile(RegionCommandHost(), id);
}

void MainDialog::SelectRegion(const RegionNode& region)
{
    ::SelectRegion(RegionCommandHost(), region);
}

LSoundTime MainDialog::GoToBookmark(const char* name, bool selectOnly, bool honourPlaySetting)
{
    return ::GoToBookmark(RegionCommandHost(), name, selectOnly, honourPlaySetting);
}

void MainDialog::DeleteAllBookmarks()
{
    ::DeleteAllBookmarks(RegionCommandHost());
}

bool MainDialog::GetRegionAudio(const RegionNode& region, LCutListAudio* out)
{
    return ::GetRegionAudio(RegionCommandHost(), region, out);
}

void MainDialog::OpenSoundAsNewFile(const LCutListAudio& sound, const char* name)
{
    RegionCommandHost().OpenSoundAsNewFile(sound, name);
}

void MainDialog::RefreshRegionOverlays(uint32_t id)
{
    ::RefreshRegionOverlays(RegionCommandHost(), id);
}

void MainDialog::StopCommand()
{
    ::StopCommand(RegionCommandHost());
}
