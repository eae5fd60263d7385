/*
 * Keeps two ordered path lists, the gathered files and the playlist, and shows each as titles in a
 * list view. An action that edits a list changes its vector first, and FillList then rebuilds the
 * view, so the vectors hold the data and row numbers serve as their indices. BuildLayout places
 * the controls, and Create fills them and takes the starting folder and type from the settings.
 * OnOK asks its questions, passes WritePlaylistFile to runTask, stores folder and type, and turns
 * the write result into closing or staying open.
 */
#include "tools/playlist/playlist_dialog.h"

#include "audio/io/open/open_sound_file.h"
#include "audio/io/open/openable_extensions.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_list.h"
#include "core/text/string_long.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "tools/playlist/playlist_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// The pull-down list is filled in this order, so its selected index is also an index here. The
// loops and SelectedType use the literal count 4, which has to change together with this table.
const char* const kTypes[] = {".pls", ".m3u", ".xml", ".wpl"};

// The table is passed without a length; the entry with the null name ends it.
const LVColDynamicGlobal kFileColumns[] = {{"File", 40, 0, true}, {nullptr, -1, 0, false}};

// An unset setting and one stored as empty text are treated alike: both give the user's music
// folder.
std::string FolderSetting(const char* name)
{
    LStringLongTemplate<char> text;
    ReadSettingLongString(kSettingsCurrentUser, "Settings", name, "", &text);
    if (text.Text() && text.Text()[0])
        return text.Text();
    std::string music;
    GetUserFolder(music, LUserFolderKind::Music, "Music");
    return music;
}

std::string TitleOf(const std::string& path)
{
    // The title is part of the path, so the path's length plus the terminator is room enough for
    // it.
    std::vector<char> title(path.size() + 1);
    GetFileTitle(title.data(), path.c_str());
    return title.data();
}

std::string ExtensionOf(const std::string& path)
{
    std::vector<char> ext(path.size() + 2);
    GetFileExtension(ext.data(), path.c_str());
    return ext.data();
}

bool PathExists(const std::string& path)
{
    // stat succeeds for folders as well as files and follows symbolic links, so a link whose
    // target is gone counts as missing.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

const std::string& AudioFilesFilter()
{
    // Built once, on the first call. The result holds a label, a null, the patterns joined by ';'
    // and a second null; the string's own terminator then makes the double null at the end.
    // Callers may pass c_str() on because the static string outlives them.
    static const std::string filter = [] {
        std::string patterns;
        for (size_t i = 0; i < kOpenableAudioExtensionCount; ++i)
            patterns += std::string(patterns.empty() ? "" : ";") + "*" + kOpenableAudioExtensions[i];
        return std::string("Audio Files") + '\0' + patterns + '\0';
    }();
    return filter;
}

const std::string& PlaylistFilesFilter()
{
    static const std::string filter =
        std::string("Playlist Files (*.pls, *.m3u, *.xml *.wpl)") + '\0' + "*.pls;*.m3u;*.xml;*.wpl" + '\0';
    return filter;
}

} // namespace

// The target is a row number in the finished list, not a gap between rows. With A B C D, moving
// row 0 to drop row 2 gives B C A D, and moving row 3 to drop row 1 gives A D B C.
bool MovePlaylistEntry(std::vector<std::string>* entries, int32_t from, int32_t dropRow)
{
    const int32_t count = int32_t(entries->size());
    if (from < 0 || from >= count)
        return false;
    // An empty list never gets here, since from would already have failed the check, so count - 1
    // is at least 0.
    const int32_t target = dropRow < 1 ? 0 : std::min(dropRow, count - 1);
    if (target == from)
        return false;
    std::string moved = std::move((*entries)[size_t(from)]);
    // Erasing first leaves count - 1 entries, and target is at most count - 1, so the insert
    // position is at worst the end of the shortened list.
    entries->erase(entries->begin() + from);
    entries->insert(entries->begin() + target, std::move(moved));
    return true;
}

// The order of the chosen paths is kept and duplicates stay. If ask answers "skip, remember" for
// the first unknown file, later unknown files are dropped without a question, while audio and
// video files after it are still added.
std::vector<std::string> FilterChosenFiles(const std::vector<std::string>& chosen,
                                           const std::function<PlaylistAddAnswer(const std::string&)>& ask)
{
    std::vector<std::string> added;
    bool remembered = false;
    bool rememberedAdd = false;
    for (const std::string& path : chosen) {
        if (!PathExists(path))
            continue;
        const std::string ext = ExtensionOf(path);
        if (IsOpenableAudioExtension(ext) || IsOpenableVideoExtension(ext.c_str())) {
            added.push_back(path);
            continue;
        }
        bool add = rememberedAdd;
        if (!remembered) {
            // Without an ask function the default answer applies, which leaves the file out and
            // remembers nothing.
            const PlaylistAddAnswer answer = ask ? ask(path) : PlaylistAddAnswer{};
            add = answer.add;
            if (answer.remember) {
                remembered = true;
                rememberedAdd = answer.add;
            }
        }
        if (add)
            added.push_back(path);
    }
    return added;
}

PlaylistCreatorDialog::PlaylistCreatorDialog(std::vector<std::string> audio) : audio_(std::move(audio))
{
    // The default runner, set here so that a caller can replace it before the dialog runs. It
    // takes the dialog as a parameter instead of capturing this.
    runTask = [](PlaylistCreatorDialog& d, const std::function<int(LTaskContext*)>& write) {
        return RunFunctionWithProgress(&d, d.view.get(), "Creating Playlist File", write, 2);
    };
}

// Static, because RunPlaylistCreatorDialog hands it over as a plain layout function. The columns
// fit the 960 width: the left list ends at 18 + 388 = 406, the middle buttons run from 412 to 559,
// and the right list from 565 to 953.
void PlaylistCreatorDialog::BuildLayout(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    const LTextStaticStyle style;
    LListFlags flags; // several rows selectable
    LTextStatic::CreateAt(window, kPlaylistAudioLabelId, "Audio List", style, x + 18, y + 14, 388, 21);
    LListView::CreateAt(window, kPlaylistAudioListId, flags, kFileColumns, "PlaylistAud", x + 18, y + 40, 388,
                        425);
    LButton::CreatePushButtonAt(window, kPlaylistAddFilesId, "Add File(s)...", x + 18, y + 475, 194, 21);
    LButton::CreatePushButtonAt(window, kPlaylistAddId, "Add >", x + 412, y + 182, 147, 21);
    LButton::CreatePushButtonAt(window, kPlaylistAddAllId, "Add All >>", x + 412, y + 214, 147, 21);
    LButton::CreatePushButtonAt(window, kPlaylistRemoveId, "< Remove", x + 412, y + 246, 147, 21);
    LTextStatic::CreateAt(window, kPlaylistFilesLabelId, "Playlist Files", style, x + 565, y + 14, 388, 21);
    LListView::CreateAt(window, kPlaylistListId, flags, kFileColumns, "PlaylistPL", x + 565, y + 40, 388,
                        425);
    LTextStatic::CreateAt(window, kPlaylistOutputLabelId, "Output Folder:", style, x + 18, y + 507, 739, 21);
    LTextInput::CreateAt(window, kPlaylistPathId, 0, x + 18, y + 533, 613);
    LButton::CreatePushButtonAt(window, kPlaylistBrowseId, "Browse...", x + 637, y + 533, 120, 21);
    LTextStatic::CreateAt(window, kPlaylistTypeLabelId, "Output File Type:", style, x + 815, y + 507, 110,
                          21);
    LPullDownList::CreateAt(window, kPlaylistTypeListId, x + 815, y + 533, 110);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 565, 924);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 581, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Create", x + 842, y + 581, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 728, y + 581, 100, 21);
    if (!window->view)
        return;
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::SetCancelKey(window->view.get());
}

void PlaylistCreatorDialog::Create()
{
    FillList(kPlaylistAudioListId, audio_);
    FillList(kPlaylistListId, playlist_);
    Attach(this, kPlaylistListId);
    LListView::SetDragHandler(this, kPlaylistListId, this);
    // Items go in before the stored type is selected, since the selection is by index.
    for (const char* type : kTypes)
        LPullDownList::AddItem(view.get(), kPlaylistTypeListId, type);
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "PlayListDefExt", ".pls", stored);
    // Stored text that matches none of the types leaves index 0, ".pls". The comparison ignores
    // case, so ".M3U" selects index 1.
    int selected = 0;
    for (int i = 0; i < 4; ++i)
        if (strcasecmp(stored, kTypes[i]) == 0)
            selected = i;
    LPullDownList::SetSelectedIndex(view.get(), kPlaylistTypeListId, selected);
    LTextField::SetText(
        this, kPlaylistPathId,
        JoinPath(FolderSetting("SaveAsDir").c_str(), "Untitled Playlist", kTypes[selected]).c_str());
    char text[64];
    FormatToBuffer(text, sizeof text, "%s Add", "\xE2\x98\xB0"); // U+2630
    LButton::SetText(view.get(), kPlaylistAddFilesId, text);
    // These ids come back through OnCommand, where they keep the buttons and the path's extension
    // in step with the lists.
    LListView::SetSelectionChangeCommand(this, kPlaylistAudioListId, kPlaylistAudioSelection);
    LListView::SetSelectionChangeCommand(this, kPlaylistListId, kPlaylistSelection);
    LPullDownList::SetSelectionChangeCommand(view.get(), kPlaylistTypeListId, kPlaylistTypeChanged);
    LListView::SetDoubleClickCommand(this, kPlaylistAudioListId, kPlaylistAudioDoubleClick);
    UpdateControls();
}

void PlaylistCreatorDialog::OnDestroy()
{
    // The list views are destroyed before the base class runs its own teardown, and only while
    // there is a view to find them in.
    if (view) {
        LListView::Destroy(this, kPlaylistAudioListId);
        LListView::Destroy(this, kPlaylistListId);
    }
    draggedRow_ = -1;
    highlightedRow_ = -1;
    LLayoutWindow::OnDestroy();
}

// Rebuilds the whole view from the vector. Rows are added in vector order and show only titles, so
// two files of the same name in different folders look alike, and the full path has to be looked
// up by row.
void PlaylistCreatorDialog::FillList(int32_t list, const std::vector<std::string>& paths)
{
    if (!view)
        return;
    LListView::DeleteAllRows(view.get(), list);
    for (const std::string& path : paths)
        LListView::AddRow(this, list, TitleOf(path).c_str(), nullptr);
    LListView::EndUpdates(this, list);
}

std::vector<int32_t> PlaylistCreatorDialog::SelectedRows(int32_t list)
{
    return LListView::GetSelectedRows(view.get(), list);
}

std::string PlaylistCreatorDialog::SelectedType()
{
    const int i = LPullDownList::GetSelectedIndex(view.get(), kPlaylistTypeListId);
    // An index outside the table, such as one for no selection, counts as ".pls", so callers get a
    // usable extension each time.
    return i >= 0 && i < 4 ? kTypes[i] : kTypes[0];
}

void PlaylistCreatorDialog::UpdateControls()
{
    if (!view)
        return;
    // Add and Remove need a selection in their own list, while Add All needs only rows. Every
    // change of rows or selection has to end here, or the buttons show the previous state.
    LControl::Enable(this, kPlaylistAddId, LListView::GetSelectedCount(view.get(), kPlaylistAudioListId) > 0);
    LControl::Enable(this, kPlaylistAddAllId, LListView::GetRowCount(view.get(), kPlaylistAudioListId) > 0);
    LControl::Enable(this, kPlaylistRemoveId, LListView::GetSelectedCount(view.get(), kPlaylistListId) > 0);
}

// Copies entries and leaves the audio list as it was, so adding the same row twice puts the file
// in the playlist twice. New entries go to the end, in row order.
void PlaylistCreatorDialog::AddRows(bool selectedOnly)
{
    std::vector<int32_t> rows;
    if (selectedOnly) {
        rows = SelectedRows(kPlaylistAudioListId);
    } else {
        for (int32_t r = 0; r < int32_t(audio_.size()); ++r)
            rows.push_back(r);
    }
    for (int32_t r : rows)
        if (size_t(r) < audio_.size())
            playlist_.push_back(audio_[size_t(r)]);
    FillList(kPlaylistListId, playlist_);
    UpdateControls();
}

void PlaylistCreatorDialog::AddChosenFiles(const std::vector<std::string>& chosen)
{
    // Called by FilterChosenFiles for files of unknown type only. Button 1 is "Add", so any other
    // result of the box means skip, and the checkbox decides whether the answer also holds for the
    // rest of this batch.
    auto ask = [this](const std::string& path) {
        std::string text =
            TitleOf(path) +
            " is not recognized as an audio nor video file. Would you like to continue adding to "
            "the playlist";
        lastMessage = text;
        LMessageBox box(view.get(), text.c_str(), "Selected non Audio File");
        strcpy(box.button1, "Add");
        strcpy(box.button2, "Skip");
        box.showSuppression = true;
        strcpy(box.suppressionText, "Remember for the next files");
        PlaylistAddAnswer answer;
        answer.add = box.Show() == 1;
        answer.remember = box.suppressed;
        return answer;
    };
    // The returned vector lives until the loop ends and is not const, so its strings can be moved
    // out. The remembered answer ends with this call; the next batch asks again.
    for (std::string& path : FilterChosenFiles(chosen, ask))
        audio_.push_back(std::move(path));
    FillList(kPlaylistAudioListId, audio_);
    UpdateControls();
}

void PlaylistCreatorDialog::OnCommand(int command, int extra)
{
    switch (command) {
    case kPlaylistAudioSelection:
    case kPlaylistSelection:
        UpdateControls();
        return;
    case kPlaylistTypeChanged: {
        std::string path;
        // Rebuilds the path from its folder, its title and the new type: "/Music/Mix.pls" becomes
        // "/Music/Mix.m3u" when ".m3u" is picked.
        LTextField::GetTextLong(this, kPlaylistPathId, &path);
        const std::string changed =
            JoinPath(GetFolderOfPath(path.c_str()).c_str(), TitleOf(path).c_str(), SelectedType().c_str());
        LTextField::SetText(this, kPlaylistPathId, changed.c_str());
        return;
    }
    case kPlaylistAudioDoubleClick:
    case kPlaylistAddId:
        AddRows(true);
        return;
    case kPlaylistAddAllId:
        AddRows(false);
        return;
    case kPlaylistAddFilesId: {
        // The folder goes in as the starting place and is stored only after a confirmed choice, so
        // cancelling leaves the setting untouched.
        std::string folder = FolderSetting("OpenFileDir");
        LStringListTemplate<char> chosen;
        if (!ShowOpenFilesDialog(view.get(), &chosen, "Select Audio Files", &folder,
                                 AudioFilesFilter().c_str(), nullptr, false))
            return;
        WriteSettingString(kSettingsCurrentUser, "Settings", "OpenFileDir", folder.c_str());
        std::vector<std::string> paths;
        for (uint64_t i = 0; i < chosen.Count(); ++i)
            paths.emplace_back(chosen[i]);
        AddChosenFiles(paths);
        return;
    }
    case kPlaylistRemoveId: {
        // Removal is by position, not by path, so other copies of the same file stay. With rows 1
        // and 3 selected out of five, entries 0, 2 and 4 are kept. The binary search needs the
        // rows in ascending order.
        const std::vector<int32_t> rows = SelectedRows(kPlaylistListId);
        std::vector<std::string> kept;
        for (int32_t r = 0; r < int32_t(playlist_.size()); ++r)
            if (!std::binary_search(rows.begin(), rows.end(), r))
                kept.push_back(playlist_[size_t(r)]);
        playlist_ = std::move(kept);
        FillList(kPlaylistListId, playlist_);
        UpdateControls();
        return;
    }
    case kPlaylistBrowseId: {
        std::string path;
        LTextField::GetTextLong(this, kPlaylistPathId, &path);
        std::string folder = FolderSetting("SaveAsDir");
        std::string chosen = TitleOf(path);
        int32_t group = 0;
        const std::string type = SelectedType();
        // The type is passed without its leading dot, ".m3u" as "m3u". The setting "SaveAsDir" is
        // only read here; OnOK stores it.
        if (!ShowSaveFileDialog(view.get(), &chosen, "Choose path for ", &folder,
                                PlaylistFilesFilter().c_str(), type.c_str() + 1, &group))
            return;
        LTextField::SetText(this, kPlaylistPathId, chosen.c_str());
        // Brings the pull-down list in line with the chosen name. An extension outside the table
        // leaves the selection as it is.
        const std::string ext = ExtensionOf(chosen);
        for (int i = 0; i < 4; ++i)
            if (strcasecmp(ext.c_str(), kTypes[i]) == 0)
                LPullDownList::SetSelectedIndex(view.get(), kPlaylistTypeListId, i);
        return;
    }
    default:
        LWindow::OnCommand(command, extra);
    }
}

void PlaylistCreatorDialog::OnBeginDrag(int32_t)
{
    // The row is noted now because OnDragMove changes the selection while the mouse moves. With
    // several rows selected, only the first one is moved.
    const std::vector<int32_t> rows = SelectedRows(kPlaylistListId);
    draggedRow_ = rows.empty() ? -1 : rows.front();
}

void PlaylistCreatorDialog::OnDragMove(int32_t, int32_t x, int32_t y)
{
    if (!view)
        return;
    // The selection doubles as the drop mark: the previous target is cleared before the next one
    // is set, and a point outside the rows gives a negative row and no mark.
    if (highlightedRow_ >= 0)
        LListView::SetRowSelected(view.get(), kPlaylistListId, highlightedRow_, false);
    highlightedRow_ = LListView::RowAtScreenPoint(this, kPlaylistListId, x, y);
    if (highlightedRow_ >= 0)
        LListView::SetRowSelected(view.get(), kPlaylistListId, highlightedRow_, true);
}

void PlaylistCreatorDialog::OnDropRow(int32_t, int32_t row)
{
    // With no dragged row, draggedRow_ is -1, which the move refuses, so a stray drop changes
    // nothing.
    if (!MovePlaylistEntry(&playlist_, draggedRow_, row))
        return;
    FillList(kPlaylistListId, playlist_);
    draggedRow_ = -1;
}

// True closes the dialog as done; false keeps it open, except after a cancelled write, which ends
// it as cancelled. The checks run before the write starts, and declining either question leaves
// the settings unwritten.
bool PlaylistCreatorDialog::OnOK()
{
    std::string path;
    LTextField::GetTextLong(this, kPlaylistPathId, &path);
    const std::string folder = GetFolderOfPath(path.c_str());
    const std::string spelled = ExtensionOf(path);
    if (PathExists(path)) {
        lastMessage = "File Already Exists";
        LMessageBox box(view.get(),
                        "The file path you are exporting to already exists. Would you like to overwrite the "
                        "existing file?",
                        "File Already Exists");
        strcpy(box.button1, "Overwrite");
        strcpy(box.button2, "Cancel");
        if (box.Show() != 1)
            return false;
    }
    // Only a warning: the user may go on, and a write that then fails is reported through the
    // result below.
    if (!IsFolderWritable(folder.c_str())) {
        const std::string text =
            "The output folder \"" + folder +
            "\" cannot be written to. Do you want to try to create the playlist there anyway?";
        lastMessage = text;
        LMessageBox box(view.get(), text.c_str(), "Output Folder");
        strcpy(box.button1, "Continue");
        strcpy(box.button2, "Cancel");
        if (box.Show() != 1)
            return false;
    }
    if (playlist_.empty()) {
        lastMessage = "There are no files to add in the playlist.";
        LMessageBox box(view.get(), "There are no files to add in the playlist.", "Empty List");
        box.style = 2;
        box.Show();
        return false;
    }
    PlaylistWriteResult result = PlaylistWriteResult::kFailed;
    // The function holds references to path and result, which are locals, so a runner must not
    // return while the write is still going on.
    const int status = runTask(*this, [&](LTaskContext* task) {
        result = WritePlaylistFile(
            path.c_str(), playlist_, [task] { return task && task->IsCancelled(); }, this);
        return result == PlaylistWriteResult::kCancelled ? 1 : 0;
    });
    // Status 2 means the write did not run, so the result is set to a failure whatever it holds.
    if (status == 2)
        result = PlaylistWriteResult::kFailed;
    // Stored whatever the result was, so the next dialog starts from this folder and type even
    // after a failed write.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAsDir", folder.c_str());
    WriteSettingString(kSettingsCurrentUser, "Settings", "PlayListDefExt", spelled.c_str());
    switch (result) {
    case PlaylistWriteResult::kWritten:
        return true;
    case PlaylistWriteResult::kCancelled:
        // Nothing was written, so no success is reported.
        EndDialog(kCmdCancel);
        return false;
    case PlaylistWriteResult::kUnknownType:
        lastMessage = "The playlist type \"" + spelled + "\" is not one of .pls, .m3u, .xml and .wpl.";
        ShowErrorBox(view.get(), lastMessage.c_str(), "Playlist");
        return false;
    case PlaylistWriteResult::kFailed:
        lastMessage = "Unable to create the playlist file \"" + path + "\".";
        ShowErrorBox(view.get(), lastMessage.c_str(), "Playlist");
        return false;
    }
    return false;
}

void PlaylistCreatorDialog::ShowHelp()
{
    OpenHelpTopic("playlist");
}

bool RunPlaylistCreatorDialog(platform::View* owner, const std::vector<std::string>& audio)
{
    // The null pointer becomes an empty function, so the runner set by the constructor stays in
    // place.
    return RunPlaylistCreatorDialog(owner, audio, nullptr);
}

bool RunPlaylistCreatorDialog(
    platform::View* owner, const std::vector<std::string>& audio,
    std::function<int(PlaylistCreatorDialog&, const std::function<int(LTaskContext*)>&)> runTask)
{
    PlaylistCreatorDialog dialog(audio);
    if (runTask)
        dialog.runTask = std::move(runTask);
    LDialogGenData record;
    SetDialogGenData(&record, 960, 618, "Playlist", false, PlaylistCreatorDialog::BuildLayout);
    return dialog.RunDialog(owner, record);
}
