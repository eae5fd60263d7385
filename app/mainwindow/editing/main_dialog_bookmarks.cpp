// The main window's bookmark list window and its region and bookmark
// commands: the commands live in the editor and reach the main window
// through the host below.

#include "app/mainwindow/editing/main_dialog_regions_facet.h"

#include "app/mainwindow/commands/main_dialog_edit_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_active_refresh_facet.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"

#include "app/shell/low_disk_space_prompt.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/bookmarks/bookmark_list.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/regions/region_commands.h"
#include "editor/files/file_command_host.h"
#include "editor/files/save_format_dialogs.h"
#include "editor/files/save_sound.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The progress task "Saving..." a region is written in.
class RegionSaveTask : public LTaskWorker
{
public:
    // The request is borrowed, so it must stay alive until the task has finished.
    RegionSaveTask(LWindow* owner, SaveRequest* request)
        : LTaskWorker(owner, "Saving...", 0), request_(request)
    {
    }
    void Run() override { result = SaveSoundAsFile(this, request_); }
    // Starts as failed, so a task that ends before Run has stored its answer reads as a failed
    // save.
    int result = kSaveSoundFailed;

private:
    SaveRequest* request_;
};

// Answers the editor's region and bookmark commands with the main window's parts. It keeps no
// state of its own, only references, and the regions facet that makes it also owns it.
class MainDialogRegionHost : public KRBookmarkRegionHost
{
public:
    MainDialogRegionHost(MainDialogRegionsFacet& regions, LDocumentHostMainWindow& window,
                         KREditorFrame& frame, LFileCommandHost& fileHost, MainDialogRegionsHost& host,
                         MainDialogDocuments& documents, MainDialogFilesFacet& files,
                         MainDialogDispatchFacet& dispatch, MainDialogPasteCommandsFacet& pasteCommands)
        : regions_(regions), window_(window), frame_(frame), fileHost_(fileHost), host_(host),
          documents_(documents), files_(files), dispatch_(dispatch), pasteCommands_(pasteCommands)
    {
    }

    KREditorFrame& EditorFrame() override { return frame_; }
    // Points into the live project, so a command changes the project's own list;
    // MarkProjectModified has to be called separately to record that.
    RegionList* Regions() override { return &files_.project.regions; }
    RegionList* TrimRegions() override { return &files_.project.trimRegions; }
    void MarkProjectModified() override { files_.project.modified = true; }
    std::vector<std::vector<KRFileWindow*>> OpenFileWindows() override { return fileHost_.FileWindowList().OpenFileWindows(); }
    void BeginWindowWalk() override { fileHost_.FileWindowList().BeginWindowWalk(); }
    void EndWindowWalk() override { fileHost_.FileWindowList().EndWindowWalk(); }
    platform::View* CommandView() override { return fileHost_.FileCommandWindow().CommandView(); }
    bool AllowAnotherFile() override { return fileHost_.FileWindowList().AllowAnotherFile(); }
    void CascadeWindows() override { window_.CascadeMDIChildren(); }
    int SaveSoundToFile(const LCutListAudio& sound, const char* path) override
    {
        // The request points at the caller's sound and path. That suffices because the result is
        // read as soon as RunWithProgress returns, before any of them goes away.
        SaveRequest request;
        request.sound = &sound;
        request.path = path;
        request.owner = fileHost_.FileCommandWindow().CommandView();
        request.lowDiskDialog = MakeLowDiskSpacePromptMaker(&window_);
        RegionSaveTask task(fileHost_.FileCommandWindow().CommandWindow(), &request);
        task.RunWithProgress(fileHost_.FileCommandWindow().CommandView());
        return task.result;
    }
    void OpenSoundAsNewFile(const LCutListAudio& sound, const char* name) override
    {
        auto window = std::make_unique<KRFileWindow>(window_.view.get(), name, &sound);
        fileHost_.FileWindowList().AddNewFileWindow(std::move(window), false);
    }
    void ShowSaveFormatSettings(platform::View* owner, const char* extension, uint32_t rate,
                                uint8_t channels) override
    {
        ShowSaveFormatOptionsDialog(extension, "", owner, rate, channels, true, SaveFormatOptionsRequest());
    }
    void ActivateFileWindow(KRFileWindow* window) override { documents_.ActivateFileWindow(window); }
    void Play(LSoundTime position) override { host_.Play(position); }
    void MoveCursorTo(LSoundTime position) override
    {
        // Without an active file nothing moves. Otherwise the cursor is set first and the view
        // then brought to the same position.
        if (KRFileWindow* w = documents_.GetActiveFileWindow()) {
            w->SetCursorPosition(position, kSourceOther);
            w->EnsureVisible(position);
        }
    }
    BookmarkDlg* BookmarkListWindow() override { return regions_.BookmarkListDialog(); }
    void RefreshRegionList(const char*) override { regions_.RefreshRegionListDialog(); }
    bool ShowOpenFileFirstPrompt(int command) override
    {
        // The answer tells the command whether to stop: true means no audio file is active and the
        // prompt was shown, false means it can go on.
        if (documents_.HasActiveAudioFile())
            return false;
        dispatch_.OpenFilePrompt().ShowOpenFileFirstPrompt(command);
        return true;
    }
    bool IsRecorderActive() override { return host_.RecorderActive(); }
    void NoteStopInAssistant() override
    {
        frame_.EditorWindowNotes().NoteAction(4);
        // The stop-recording hint may show again.
        if (pasteCommands_.assistantBar)
            pasteCommands_.assistantBar->assistant.Task().actions.flags[kGuideStopHintShown] = false;
    }

private:
    MainDialogRegionsFacet& regions_;
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    LFileCommandHost& fileHost_;
    MainDialogRegionsHost& host_;
    MainDialogDocuments& documents_;
    MainDialogFilesFacet& files_;
    MainDialogDispatchFacet& dispatch_;
    MainDialogPasteCommandsFacet& pasteCommands_;
};

} // namespace

MainDialogRegionsFacet::~MainDialogRegionsFacet() = default;

// Made on the first command and then kept, so later commands share one host. The parts passed in
// must therefore live as long as the facet uses it.
KRBookmarkRegionHost& MainDialogRegionsFacet::RegionCommandHost()
{
    if (!regionCommandHost)
        regionCommandHost = std::make_unique<MainDialogRegionHost>(
            *this, window_, frame_, fileHost_, host_, documents_, files_, dispatch_, pasteCommands_);
    return *regionCommandHost;
}

// Null when no list was made yet or the stored window is of another type. A result that is not
// null can still be a closed list: the object stays after its view is gone, so callers that need
// the window test view as well.
BookmarkDlg* MainDialogRegionsFacet::BookmarkListDialog()
{
    return dynamic_cast<BookmarkDlg*>(events_.bookmarkListWindow.get());
}

bool MainDialogRefreshFacet::IsBookmarkListOpen()
{
    auto* list = dynamic_cast<BookmarkDlg*>(toolWindows_.BookmarkListWindow());
    // The object alone is not enough; only a list with a view is open.
    return list && list->view;
}

void MainDialogRegionsFacet::RefreshBookmarkListDialog()
{
    // Refreshes with row 0, where RefillBookmarkList passes the row its caller wants.
    if (BookmarkDlg* list = BookmarkListDialog())
        list->RefreshList(0);
}

// The bookmark events' view of the list window's rows; nothing while it is closed.
void MainDialogRegionsFacet::FillBookmarkRow(int32_t row, const BookmarkNode& bookmark)
{
    if (BookmarkDlg* list = BookmarkListDialog())
        list->FillRow(row, bookmark);
}

void MainDialogRegionsFacet::SelectBookmarkRow(int32_t row)
{
    // The row is selected through the view, so a list object without one is passed over.
    if (BookmarkDlg* list = BookmarkListDialog(); list && list->view)
        LListView::SelectRow(list->view.get(), kBookmarkListId, row);
}

int32_t MainDialogRegionsFacet::FirstSelectedBookmarkRow()
{
    BookmarkDlg* list = BookmarkListDialog();
    // The same -1 covers a list never made and one that is closed, so callers need no check of
    // their own.
    return list && list->view ? LListView::GetFirstSelectedRow(list->view.get(), kBookmarkListId) : -1;
}

void MainDialogRegionsFacet::RefillBookmarkList(int32_t row)
{
    if (BookmarkDlg* list = BookmarkListDialog())
        list->RefreshList(row);
}

// Command+Delete and Command+Forward Delete in the list delete the selected rows.
bool MainDialogRegionsFacet::BookmarkListKey(LKey key)
{
    constexpr uint8_t kVkDelete = 0x33, kVkForwardDelete = 0x75;
    BookmarkDlg* list = BookmarkListDialog();
    // The command mask is moved down 16 bits to match what Modifiers() returns. Further modifiers
    // are not ruled out, so Command+Shift+Delete deletes too. False leaves the key to the caller.
    if (!list || !(key.Modifiers() & (kLKeyCommand >> 16)) ||
        (key.KeyCode() != kVkDelete && key.KeyCode() != kVkForwardDelete))
        return false;
    list->OnCommand(kBookmarkDelete, 0);
    return true;
}

void MainDialogRegionsFacet::BeginBookmarkRename()
{
    // Runs the list's own rename command, so renaming from outside takes the same path as renaming
    // in the list.
    if (BookmarkDlg* list = BookmarkListDialog())
        list->OnCommand(kBookmarkRename, 0);
}

// Handles three states: an open list is brought to the front, a closed one gets a new frame around
// the kept object, and a missing one is made first. When no open file has a bookmark it returns
// before anything is shown or counted.
void MainDialogRegionsFacet::ShowBookmarkList()
{
    bool hasWindow = false, hasBookmark = false;
    for (const auto& group : fileHost_.FileWindowList().OpenFileWindows())
        for (KRFileWindow* w : group) {
            hasWindow = true;
            // One bookmark in any open document is enough; windows without a document are passed
            // over.
            hasBookmark = hasBookmark || (w->Document() && !w->Document()->bookmarks.empty());
        }
    if (!hasWindow || !hasBookmark)
        return;
    // Rounded to whole pixels: at 8 x 16 pixels a character, 106.7 * 8 = 853.6 gives 854 and 23 *
    // 16 gives 368.
    const int width = int(106.7 * window_.charWidthPixels + 0.5);
    const int height = int(23.0 * window_.charHeightPixels + 0.5);
    BookmarkDlg* list = BookmarkListDialog();
    if (list && list->view) {
        window_.ActivateMDIChild(list->view.get());
        list->RestoreFramePlacement(kBookmarkListPlacementKey, width, height);
    } else {
        if (!list) {
            documents_.LockFileWindowList();
            // The list gets a function instead of a copy of the windows, so each call asks for
            // those open at that moment. It captures this facet, which must outlive the list.
            auto made = std::make_unique<BookmarkDlg>([this] { return fileHost_.FileWindowList().OpenFileWindows(); });
            documents_.UnlockFileWindowList();
            // The plain pointer is taken before ownership moves to the events facet. Storing the
            // list before its frame is made lets BookmarkListDialog find it during the creation.
            list = made.get();
            events_.bookmarkListWindow = std::move(made);
        }
        list->hostView = window_.view.get();
        list->CreateFrame(window_.view.get(), width, height, "Bookmark List");
        // The frame is tested because CreateFrame may leave none.
        if (list->frame)
            list->frame->SetMinimumSize(200, 200);
        activeRefresh_.AutoArrangeIfEnabled();
        frame_.EditorViews().UpdateFileDependentViews(false);
    }
    char count[kSettingTextSize];
    // The count is kept as text and also rises when an open list is only brought forward. "41"
    // becomes "42", and a missing or unreadable value counts as 0 and becomes "1".
    ReadSettingString(kSettingsCurrentUser, "Settings", "BookmarkListRunCount", "0", count);
    char next[32];
    snprintf(next, sizeof next, "%ld", std::strtol(count, nullptr, 10) + 1);
    WriteSettingString(kSettingsCurrentUser, "Settings", "BookmarkListRunCount", next);
    window_.UpdateControls();
    IncrementUsageCounter("OpBkmkLst");
}

// This and most methods below pass the work to the editor's free function of the same name,
// together with the host. The leading :: is needed, since the member's name would otherwise hide
// that function.
void MainDialogRegionsFacet::AddRegion(bool quiet, bool pastedClip)
{
    ::AddRegion(RegionCommandHost(), quiet, pastedClip);
}

void MainDialogRegionsFacet::DeleteRegions(uint32_t id, const uint32_t* ids, int32_t count)
{
    std::vector<uint32_t> list;
    // A filled array wins and id is then ignored: ids {3, 7} with count 2 deletes 3 and 7. A null
    // array or a count of zero or less deletes the one region id. The copy keeps the command
    // independent of the caller's array.
    if (ids && count > 0)
        list.assign(ids, ids + count);
    else
        list.push_back(id);
    ::DeleteRegions(RegionCommandHost(), list);
}

bool MainDialogRegionsFacet::SaveRegionAs(uint32_t id)
{
    return ::SaveRegionAs(RegionCommandHost(), id);
}

void MainDialogRegionsFacet::CopyRegionToNewFile(uint32_t id)
{
    ::CopyRegionToNewFile(RegionCommandHost(), id);
}

void MainDialogRegionsFacet::SelectRegion(const RegionNode& region)
{
    ::SelectRegion(RegionCommandHost(), region);
}

// The position returned is the editor function's answer, passed on unchanged.
LSoundTime MainDialogRegionsFacet::GoToBookmark(const char* name, bool selectOnly, bool honourPlaySetting)
{
    return ::GoToBookmark(RegionCommandHost(), name, selectOnly, honourPlaySetting);
}

void MainDialogRegionsFacet::DeleteAllBookmarks()
{
    ::DeleteAllBookmarks(RegionCommandHost());
}

// Passes the editor's answer on, so the caller has to check it before using out.
bool MainDialogRegionsFacet::GetRegionAudio(const RegionNode& region, LCutListAudio* out)
{
    return ::GetRegionAudio(RegionCommandHost(), region, out);
}

void MainDialogRegionsFacet::OpenSoundAsNewFile(const LCutListAudio& sound, const char* name)
{
    // Calls the host directly, as the host itself builds the new file window and adds it to the
    // window list.
    RegionCommandHost().OpenSoundAsNewFile(sound, name);
}

void MainDialogRegionsFacet::RefreshRegionOverlays(uint32_t id)
{
    ::RefreshRegionOverlays(RegionCommandHost(), id);
}

// The editor's command can reach the recorder state and the assistant only through the host, so
// those overrides decide what it sees of the window.
void MainDialogRegionsFacet::StopCommand()
{
    ::StopCommand(RegionCommandHost());
}
