// Region and bookmark events: the waveform views, the file window's commands
// and the two list windows tell the main window that a region was dragged,
// recoloured, renamed, played, selected or applied to other files, that the
// silence suggestions (the project's trim regions) are to be trimmed or
// removed, and that bookmarks were selected between, dragged or deleted.
//
// The project keeps one list: the user's regions and, marked as silence
// suggestions, the trim regions. Ids of the two kinds come from different
// counters, so each handler looks only at the kind it is about.

#include "app/mainwindow/events/main_dialog_region_events_facet.h"
#include "app/mainwindow/frame/window_layout.h"
#include "app/mainwindow/events/shown_region_events_dialogs.h"

#include "app/mainwindow/dispatch/main_dialog_active_refresh_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/stream/stream_time.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "core/text/string_functions.h"
#include "editor/commands/bookmarks/bookmark_list.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/open_dialog.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Events arrive as a code with two integers that carry ids, indexes, counts or pointers;
// OnRegionEvent and OnBookmarkEvent unpack them and call one handler each. Handlers find their
// entry in the project's region list or a document's bookmark list, change it inside an undo step
// where one is wanted, and then refresh the overlays and list windows. Walks over the open file
// windows run between LockFileWindowList and UnlockFileWindowList and pass over closing windows.
// Questions to the user and the silence progress mostly go through ShownRegionEventsDialogs, while
// RegionCommands does the work shared with the region and bookmark lists.
constexpr size_t kRegionNameLimit = 259;

// Regions belong to a file by this name alone, without its folder. A missing window or document
// gives empty text rather than null, so callers can compare the result directly.
const char* DocumentFileName(const KRFileWindow* window)
{
    return window && window->Document() ? GetFileNamePart(window->Document()->Path()) : "";
}

// At most limit bytes, never ending inside a character.
std::string CutUtf8(const std::string& text, size_t limit)
{
    // The bytes 10xxxxxx continue a UTF-8 character, so the cut moves back until the first dropped
    // byte starts one. With a limit of 259 and a two-byte character at bytes 258 and 259, n goes
    // from 259 to 258 and the whole character is left out.
    if (text.size() <= limit)
        return text;
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

// Only the first character counts: "1" is on, while an empty or missing value and anything that
// starts with 0 is off.
bool SettingOn(const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "", value);
    return value[0] && value[0] != '0';
}

// The dot is looked for in the file name only, so one in a folder name does not count. A name
// without an extension is not skipped, and letter case makes no difference.
bool SkippedProjectExtension(const std::string& path)
{
    const char* ext = strrchr(GetFileNamePart(path.c_str()), '.');
    if (!ext)
        return false;
    return strcasecmp(ext, ".krp") == 0 || strcasecmp(ext, ".aup") == 0 || strcasecmp(ext, ".vtkp") == 0;
}

} // namespace

// The project's two kinds of region ------------------------------------------------

RegionNode* MainDialogRegionEventsFacet::FindUserRegion(uint32_t id)
{
    // The pointer leads into the project's own list, so changes through it change the project.
    // Once entries have been removed it has to be looked up again, as RenameRegion does.
    for (RegionNode& r : files_.project.regions)
        if (!IsSilenceSuggestion(r) && r.id == id)
            return &r;
    return nullptr;
}

// The index counts user regions only. In a list of user region, silence suggestion, user region,
// index 1 gives the third entry; a negative index or one past the last user region gives null.
RegionNode* MainDialogRegionEventsFacet::UserRegionAt(int64_t index)
{
    if (index < 0)
        return nullptr;
    for (RegionNode& r : files_.project.regions) {
        if (IsSilenceSuggestion(r))
            continue;
        if (index-- == 0)
            return &r;
    }
    return nullptr;
}

// The mirror of FindUserRegion: a user region that happens to have the same id is passed over.
RegionNode* MainDialogRegionEventsFacet::FindTrimRegion(uint32_t id)
{
    for (RegionNode& r : files_.project.regions)
        if (IsSilenceSuggestion(r) && r.id == id)
            return &r;
    return nullptr;
}

// Region events --------------------------------------------------------------------

// The region changed on a waveform view (56).
void MainDialogRegionEventsFacet::RegionChanged(const WaveformRegion* record)
{
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (!record || !window || !window->Document())
        return;
    // The id alone is not enough: the region must also belong to the active file, otherwise a
    // record from another file's view could change it.
    RegionNode* region = FindUserRegion(record->id);
    if (!region || region->fileName != DocumentFileName(window))
        return;
    KREditDocument& d = *window->Document();
    // The undo state takes the region list along and has to be pushed before the fields below
    // change, or undoing would bring back the new values.
    if (record->recordUndo) {
        d.PushUndoState("Modify Region", true, &files_.project.regions);
        d.modified = 1;
        events_.OnEvent(kEventDocumentModified, int64_t(intptr_t(window)), 0);
        frame_.EditorUndoLabels().UpdateUndoRedoLabels();
    }
    region->name = CutUtf8(record->name, kRegionNameLimit);
    // The region keeps its place in frames and in milliseconds, and both must move together. At a
    // rate of 44100, a start of 66150 frames is stored as 1500 ms. An unchanged start keeps the
    // milliseconds it had.
    if (region->start != record->start) {
        region->start = record->start;
        region->startMilliseconds = FramesToMilliseconds(region->start, int32_t(region->rate));
    }
    if (region->end != record->end) {
        region->end = record->end;
        region->endMilliseconds = FramesToMilliseconds(region->end, int32_t(region->rate));
    }
    region->colourId = record->colourId;
    RegionCommands().RefreshRegionListDialog();
    files_.project.modified = true;
    clipboard_.SyncRegionOverlays(window);
}

// User regions are tried first, so when a user region and a silence suggestion share an id, the
// user region is played. Nothing happens if the region's file is not open.
void MainDialogRegionEventsFacet::PlayRegion(uint32_t id)
{
    KRFileWindow* active = layout_.ActiveAudioFileWindow();
    RegionNode* region = FindUserRegion(id);
    if (!region)
        region = FindTrimRegion(id);
    if (!region)
        return;
    KRFileWindow* matched = nullptr;
    for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
        for (auto& f : container->windows)
            if (!f->closing && f->Document() &&
                strcasecmp(DocumentFileName(f.get()), region->fileName.c_str()) == 0)
                matched = f.get();
    // The list is unlocked before a window is activated or playback starts, so neither runs under
    // the lock.
    documents_.UnlockFileWindowList();
    if (!matched)
        return;
    // The last match plays, also when an earlier one was the active window.
    if (matched != active)
        documents_.ActivateFileWindow(matched);
    host_.Play(-1);
    IncrementUsageCounter("RegPlay");
}

// Makes a complete undo step of its own, from the undo point before the removal to
// FinishEditForActive after it. The overlays of all open windows are brought in line, as the id
// alone does not tell which file the suggestion belonged to.
void MainDialogRegionEventsFacet::DeleteTrimRegion(uint32_t id)
{
    frame_.CreateUndoPointForActive("Delete Region", true, nullptr);
    files_.project.regions.remove_if(
        [id](const RegionNode& r) { return IsSilenceSuggestion(r) && r.id == id; });
    files_.project.modified = true;
    frame_.FinishEditForActive();
    for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
        for (auto& f : container->windows)
            if (!f->closing)
                clipboard_.SyncRegionOverlays(f.get());
    documents_.UnlockFileWindowList();
}

// The start and end come by value, because DeleteTrimRegion removes the entry they may have been
// read from. The selection must be set before DeleteSelection, which cuts what is selected.
void MainDialogRegionEventsFacet::TrimAt(KRFileWindow* window, uint32_t id, LSoundTime start, LSoundTime end)
{
    frame_.SetActiveSelection(window, start, end, start);
    DeleteTrimRegion(id);
    frame_.DeleteSelection();
}

void MainDialogRegionEventsFacet::TrimRegionMoved(const WaveformSuggestion* record)
{
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (!record || !window || !window->Document())
        return;
    RegionNode* region = FindTrimRegion(uint32_t(record->id));
    if (!region || region->fileName != DocumentFileName(window))
        return;
    // A suggestion carries no name of its own, so whatever the entry held is emptied; the place is
    // then taken over in frames and milliseconds as in RegionChanged.
    region->name.clear();
    if (region->start != record->start) {
        region->start = record->start;
        region->startMilliseconds = FramesToMilliseconds(region->start, int32_t(region->rate));
    }
    if (region->end != record->end) {
        region->end = record->end;
        region->endMilliseconds = FramesToMilliseconds(region->end, int32_t(region->rate));
    }
}

// Depending on the code, p1 is an id, an index among the user regions, or a pointer to a record or
// an array, with p2 as the array's count or a second pointer. A cast must match what the sender of
// that code passes, as nothing here can check it.
void MainDialogRegionEventsFacet::OnRegionEvent(int32_t code, int64_t p1, int64_t p2)
{
    switch (code) {
    case 49:
        if (const auto* record = reinterpret_cast<const WaveformRegion*>(p1))
            if (RegionNode* region = FindUserRegion(record->id))
                RegionCommands().SelectRegion(*region);
        break;
    case 87:
        // Here p1 is a position among the user regions, whereas code 49 selects by the id in a
        // record.
        if (RegionNode* region = UserRegionAt(p1))
            RegionCommands().SelectRegion(*region);
        break;
    case 56:
        RegionChanged(reinterpret_cast<const WaveformRegion*>(p1));
        break;
    case 82:
    case 124:
        RenameRegion(uint32_t(p1), reinterpret_cast<const char*>(p2));
        break;
    case 95:
        PlayRegion(uint32_t(p1));
        break;
    case 97: {
        // Indexes missing although a count is given end the event. A count of zero goes on with an
        // empty list: the files are still asked for and opened, but receive no regions.
        const auto* indexes = reinterpret_cast<const int32_t*>(p1);
        if (!indexes && p2 > 0)
            return;
        std::vector<int32_t> list;
        if (indexes && p2 > 0)
            list.assign(indexes, indexes + p2);
        ApplyRegionsToOtherFiles(list);
        break;
    }
    case 126:
        if (const auto* s = reinterpret_cast<const WaveformSuggestion*>(p1))
            if (KRFileWindow* window = documents_.GetActiveFileWindow()) {
                // The place comes from the record the view sent, not from the project's entry.
                TrimAt(window, uint32_t(s->id), s->start, s->end);
                IncrementUsageCounter("AutoTrim");
            }
        break;
    case 128:
        if (const auto* s = reinterpret_cast<const WaveformSuggestion*>(p1))
            DeleteTrimRegion(uint32_t(s->id));
        break;
    case 129:
        TrimRegionMoved(reinterpret_cast<const WaveformSuggestion*>(p1));
        break;
    case 180:
    case 181:
        // 180 cuts the silent audio along with its suggestions, 181 drops the suggestions and
        // keeps the audio.
        RemoveSilences(code == 180);
        break;
    // The region commands.
    case 57:
        RegionCommands().DeleteRegions(uint32_t(p1), nullptr, 0);
        break;
    case 58:
        RegionCommands().SaveRegionAs(uint32_t(p1));
        break;
    case 71:
    case 85:
        RegionCommands().CopyRegionToNewFile(uint32_t(p1));
        break;
    case 92:
        // The waveform views keep no modifier-click mark to clear after it.
        RegionCommands().AddRegion(false, false);
        break;
    case 98:
        // p1: the ids, p2: their count.
        if (p1 && p2 > 0)
            RegionCommands().DeleteRegions(0, reinterpret_cast<const uint32_t*>(p1), int32_t(p2));
        break;
    case 99:
        if (const auto* ids = reinterpret_cast<const uint32_t*>(p1); ids && p2 > 0) {
            // The first region that is not saved ends the run, and the ones after it are not
            // tried. The use is counted either way.
            for (int64_t i = 0; i < p2; ++i)
                if (!RegionCommands().SaveRegionAs(ids[i]))
                    break;
            IncrementUsageCounter("SaveRegion");
        }
        break;
    default:
        break;
    }
}

ShownRegionEventsDialogs::ShownRegionEventsDialogs(LDocumentHostMainWindow& window,
                                                   MainDialogWindowLayout& layout)
    : window_(window), layout_(layout)
{
}

ShownRegionEventsDialogs::~ShownRegionEventsDialogs() = default;

// Renaming -------------------------------------------------------------------------

bool ShownRegionEventsDialogs::AskRegionName(std::string* name)
{
    // The buffer has one byte more than the limit and starts zeroed, so strncpy leaves a closing
    // zero even for a name of the full 259 bytes. The caller's name changes only when the question
    // is confirmed.
    char text[kRegionNameLimit + 1] = {};
    strncpy(text, CutUtf8(*name, kRegionNameLimit).c_str(), kRegionNameLimit);
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    // The prompt belongs to the active file's view if there is one, otherwise to the main window.
    platform::View* owner =
        window && window->mainView.view ? window->mainView.view.get() : window_.view.get();
    if (!AskForText(text, "Enter Region Name", owner, nullptr, "bookmarks", "OK"))
        return false;
    *name = text;
    return true;
}

// A null name means the user is asked; a given one is used as it is, without trimming, and ignored
// when empty or longer than 259 bytes. The loop ends with an accepted name or a return, and
// nothing in the project changes before it has ended.
void MainDialogRegionEventsFacet::RenameRegion(uint32_t id, const char* given)
{
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    RegionNode* region = FindUserRegion(id);
    if (!region)
        return;
    std::string name;
    bool asking = given == nullptr;
    if (given) {
        const size_t n = strlen(given);
        if (n == 0 || n > kRegionNameLimit)
            return;
        name = given;
    }
    uint32_t replaced = 0;
    bool replacing = false;
    for (;;) {
        if (asking) {
            // Each round starts from the region's present name, not from the text that was just
            // turned down.
            name = region->name;
            if (!Dialogs().AskRegionName(&name))
                return;
            std::vector<char> buffer(name.begin(), name.end());
            buffer.push_back(0);
            name = TrimSpaces(buffer.data());
            if (name.empty()) {
                LMessageBox box(window_.view.get(), "Please input a valid name.", "Region");
                strcpy(box.button1, "New Name");
                strcpy(box.button2, "Cancel");
                if (box.Show() == 1)
                    continue;
                return;
            }
        }
        replacing = false;
        // An unchanged name skips the search for duplicates and is accepted at once.
        if (name != region->name) {
            // The renamed region takes part: a change of letter case asks too.
            auto other = std::find_if(
                files_.project.regions.begin(), files_.project.regions.end(), [&](const RegionNode& r) {
                    return !IsSilenceSuggestion(r) && strcasecmp(r.name.c_str(), name.c_str()) == 0;
                });
            if (other != files_.project.regions.end()) {
                LMessageBox box(
                    window_.view.get(),
                    "Another region with the same name already exists. Do you want to replace it?",
                    "Klangor Audio Editor");
                strcpy(box.button1, "Replace");
                strcpy(box.button2, "Cancel");
                strcpy(box.button3, "Don't Replace");
                const int answer = box.Show();
                if (answer == 3) {
                    // "Don't Replace" asks for another name, also when the first one was given by
                    // the caller, so from here on the prompt is used.
                    asking = true;
                    continue;
                }
                if (answer != 1)
                    return;
                // The match can be the renamed region itself, as when "intro" becomes "Intro".
                // Replace then just renames it; without this test the region would be removed as
                // its own duplicate.
                replacing = &*other != region;
                replaced = other->id;
            }
        }
        break;
    }
    // The undo point only once there is something to undo.
    frame_.CreateUndoPointForActive("Rename Region", true, nullptr);
    if (replacing) {
        files_.project.regions.remove_if(
            [replaced](const RegionNode& r) { return !IsSilenceSuggestion(r) && r.id == replaced; });
        files_.project.modified = true;
        // Entries have just been removed, so the region is looked up afresh before it is written
        // to.
        region = FindUserRegion(id);
        for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
            for (auto& f : container->windows)
                if (!f->closing)
                    clipboard_.SyncRegionOverlays(f.get());
        documents_.UnlockFileWindowList();
        if (!region)
            return;
    }
    region->name = CutUtf8(name, kRegionNameLimit);
    if (window)
        clipboard_.SyncRegionOverlays(window);
    RegionCommands().RefreshRegionListDialog();
    files_.project.modified = true;
    frame_.FinishEditForActive();
}

// Applying regions to other files ------------------------------------------------

bool ShownRegionEventsDialogs::AskFilesForRegions(std::vector<std::string>* paths, std::string* folder)
{
    char start[kSettingTextSize];
    // The dialog starts in the folder last used for opening files, or in the user's music folder
    // when none is stored. The folder is filled in even if the user cancels; the paths are
    // replaced only on success.
    ReadSettingString(kSettingsCurrentUser, "Settings", "OpenFileDir", "", start);
    *folder = start;
    if (folder->empty())
        GetUserFolder(*folder, LUserFolderKind::Music, "Music");
    LStringListTemplate<char> chosen;
    if (!ShowOpenFilesDialog(window_.view.get(), &chosen, "Apply the current regions to other files", folder,
                             OpenAudioFilesFilter().c_str(), nullptr, false))
        return false;
    paths->clear();
    for (uint64_t i = 0; i < chosen.Count(); ++i)
        paths->emplace_back(chosen[i]);
    return true;
}

// Files are opened one after another through pendingRegionOpens, and each file that opens gets
// copies of the chosen regions that lie within its length. Cancelling the file dialog records the
// reason in the usage settings and changes nothing else.
void MainDialogRegionEventsFacet::ApplyRegionsToOtherFiles(const std::vector<int32_t>& indexes)
{
    std::vector<std::string> paths;
    std::string folder;
    if (!Dialogs().AskFilesForRegions(&paths, &folder)) {
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "CmRegions");
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "UserCancelledBrowse");
        return;
    }
    for (const std::string& path : paths) {
        if (SkippedProjectExtension(path))
            continue;
        WriteSettingString(kSettingsCurrentUser, "Settings", "OpenFileDir", folder.c_str());
        if (!documents_.CheckOpenFileLimit())
            break;
        // Has to be read before the push, since afterwards the queue is never empty.
        const bool drain = pendingRegionOpens.empty();
        pendingRegionOpens.push_back(path);
        // A call that comes in while a drain runs only queues its files.
        if (!drain)
            continue;
        while (!pendingRegionOpens.empty()) {
            // The path is copied and its entry stays queued until the file has been opened. The
            // queue is therefore not empty meanwhile, which is how a nested call knows that a
            // drain is running.
            const std::string next = pendingRegionOpens.front();
            KRFileWindow* open = nullptr;
            for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
                for (auto& f : container->windows)
                    if (!f->closing && f->Document() && strcasecmp(f->Document()->Path(), next.c_str()) == 0)
                        open = f.get();
            documents_.UnlockFileWindowList();
            // A file that is already open, by its full path without regard to case, is brought to
            // the front instead of being opened again.
            bool opened = open != nullptr;
            if (open) {
                documents_.ActivateFileWindow(open);
            } else {
                if (SettingOn("AutoArrangeWindows"))
                    window_.CascadeMDIChildren();
                opened = files_.OpenFile(next.c_str());
            }
            if (host_.IsAssistantBarShown())
                frame_.EditorWindowNotes().NoteAction(1);
            frame_.EditorViews().UpdateFileDependentViews(false);
            pendingRegionOpens.erase(pendingRegionOpens.begin());
            KRFileWindow* target = documents_.GetActiveFileWindow();
            if (!target || !target->Document()) {
                // Without an active document there is nowhere to put regions, so the rest of the
                // queue is dropped too. Left in place, it would make every later call take a drain
                // to be running.
                pendingRegionOpens.clear();
                break;
            }
            // A file that did not open leaves another window active: it gets nothing.
            if (!opened)
                continue;
            KREditDocument& d = *target->Document();
            const int32_t rate = d.sound.GetRate();
            const LSoundTime length = d.sound.GetLength();
            const int64_t lengthMs = FramesToMilliseconds(length, int32_t(rate));
            const std::string fileName = DocumentFileName(target);
            documents_.LockFileWindowList();
            for (int32_t index : indexes) {
                const RegionNode* region = UserRegionAt(index);
                // A region that already belongs to this file by name is not copied onto it.
                if (!region || region->fileName == fileName)
                    continue;
                // Regions are carried over by time, as the two files may have different rates:
                // frame 88200 at 44100 is 2000 ms, which is frame 96000 at 48000.
                const int64_t startMs = FramesToMilliseconds(region->start, int32_t(region->rate));
                const int64_t endMs =
                    std::min(FramesToMilliseconds(region->end, int32_t(region->rate)), lengthMs);
                if (startMs >= lengthMs)
                    continue;
                // The selection gives AddRegion its place, so it is set first and folded back to
                // the cursor after each region.
                frame_.SetActiveSelection(target, MillisecondsToFrames(startMs, int32_t(rate)),
                                          MillisecondsToFrames(endMs, int32_t(rate)), d.cursor);
                RegionCommands().AddRegion(true, false);
                frame_.SetActiveSelection(target, d.cursor, d.cursor, d.cursor);
            }
            documents_.UnlockFileWindowList();
        }
    }
    IncrementUsageCounter("CmRegions");
    RegionCommands().RefreshRegionListDialog();
}

// Removing silences ----------------------------------------------------------------

void ShownRegionEventsDialogs::OpenSilenceProgress()
{
    silenceProgress = std::make_unique<LTaskWorker>(&window_, "Removing Silences", 0);
    // If the window cannot be made, the worker is dropped and silenceProgress stays null. The
    // other progress methods then do nothing or report no cancel, and the silences are removed
    // without a display.
    if (!silenceProgress->CreateProgressWindow(window_.view.get())) {
        silenceProgress.reset();
        return;
    }
    silenceProgress->BeginProgress();
    silenceProgress->SetStatusText("Removing Silences", 0);
    silenceProgress->SetStatusText("Please wait...", 1);
}

bool ShownRegionEventsDialogs::SilenceProgressCancelled()
{
    return silenceProgress && silenceProgress->IsCancelled();
}

void ShownRegionEventsDialogs::SetSilenceProgress(const char* line, int32_t done, int32_t total)
{
    if (!silenceProgress)
        return;
    silenceProgress->SetStatusText(line, 1);
    // Progress is a fraction: 1 of 4 gives 0.25. A total of zero gives 0 instead of a division by
    // zero.
    silenceProgress->SetProgress(total > 0 ? double(done) / total : 0.0);
}

void ShownRegionEventsDialogs::CloseSilenceProgress()
{
    if (silenceProgress)
        silenceProgress->EndProgress();
    silenceProgress.reset();
}

// Works on the active file only. Cancelling stops before the next silence; those already removed
// stay removed, each with its own undo step.
void MainDialogRegionEventsFacet::RemoveSilences(bool deleteAudio)
{
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (!window || !window->Document())
        return;
    const std::string fileName = DocumentFileName(window);
    // The ids are collected first because the loop removes entries from the very list that is
    // searched here.
    std::vector<uint32_t> ids;
    for (const RegionNode& r : files_.project.regions)
        if (IsSilenceSuggestion(r) && strcasecmp(r.fileName.c_str(), fileName.c_str()) == 0)
            ids.push_back(r.id);
    Dialogs().OpenSilenceProgress();
    const int32_t n = int32_t(ids.size());
    for (int32_t i = 0; i < n; ++i) {
        if (Dialogs().SilenceProgressCancelled())
            break;
        // Each deletion shifts the regions after it: the live entry tells
        // where the silence is now.
        const RegionNode* region = FindTrimRegion(ids[size_t(i)]);
        if (region) {
            if (deleteAudio)
                TrimAt(window, region->id, region->start, region->end);
            else
                DeleteTrimRegion(region->id);
        }
        char line[64];
        snprintf(line, sizeof line, "%d out of %d", i, n);
        Dialogs().SetSilenceProgress(line, i, n);
    }
    Dialogs().CloseSilenceProgress();
}

// Bookmark events ------------------------------------------------------------------

bool MainDialogRegionEventsFacet::BookmarkIsOpen(const char* name)
{
    bool found = false;
    for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
        for (auto& f : container->windows)
            if (!f->closing && f->Document())
                for (const BookmarkNode& b : f->Document()->bookmarks)
                    found = found || strcasecmp(b.name.c_str(), name) == 0;
    documents_.UnlockFileWindowList();
    return found;
}

// Walks the list from its start, so the index is the bookmark's place in its own document. An
// index below 0 or past the end gives null.
static BookmarkNode* BookmarkAt(KREditDocument& d, int64_t index)
{
    if (index < 0 || index >= int64_t(d.bookmarks.size()))
        return nullptr;
    auto it = d.bookmarks.begin();
    std::advance(it, index);
    return &*it;
}

void MainDialogRegionEventsFacet::SelectBetweenBookmarks(const char* name, int64_t otherIndex)
{
    // A name no open file holds selects nothing (position 0 is no bookmark).
    const bool found = name && BookmarkIsOpen(name);
    const LSoundTime position = name ? RegionCommands().GoToBookmark(name, false, false) : 0;
    // The window is read after GoToBookmark, so the index and the selection apply to the file that
    // is active once the bookmark has been visited.
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (!window || !window->Document())
        return;
    KREditDocument& d = *window->Document();
    if (BookmarkNode* other = found ? BookmarkAt(d, otherIndex) : nullptr) {
        // The bookmarks may be given in either order: positions 9000 and 4000 select 4000 to 9000,
        // and playback starts at 4000.
        const LSoundTime low = std::min(position, other->position);
        const LSoundTime high = std::max(position, other->position);
        frame_.SetActiveSelection(window, low, high, d.cursor);
        activeRefresh_.RefreshActiveFileState(true, nullptr);
        // The count stops at 255 instead of going further.
        if (other->shown < 255)
            ++other->shown;                           // the visit count
        other->creationTime = int64_t(time(nullptr)); // the last visit
        if (SettingOn("PlayBookMark"))
            host_.Play(low);
    }
    IncrementUsageCounter("EvBmksSel");
}

void MainDialogRegionEventsFacet::SelectCursorToBookmark(const char* name)
{
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (!window || !window->Document() || !name)
        return;
    KREditDocument& d = *window->Document();
    // The cursor is noted before GoToBookmark, and MoveCursor puts it back once the selection
    // stands. With the cursor at 8000 and the bookmark at 3000, 3000 to 8000 is selected and the
    // cursor returns to 8000.
    const LSoundTime cursor = d.cursor;
    if (!BookmarkIsOpen(name))
        return;
    const LSoundTime position = RegionCommands().GoToBookmark(name, true, false);
    const LSoundTime low = std::min(cursor, position);
    const LSoundTime high = std::max(cursor, position);
    frame_.SetActiveSelection(window, low, high, d.cursor);
    activeRefresh_.RefreshActiveFileState(true, nullptr);
    window->MoveCursor(cursor);
    if (SettingOn("PlayBookMark"))
        host_.Play(low);
    IncrementUsageCounter("BkMkFrmCur");
}

// Brings the list window up to date after a drag and does nothing when that window is closed. The
// bookmark itself is not changed here.
void MainDialogRegionEventsFacet::BookmarkDragged(int64_t index, const char* fileName)
{
    if (!events_.bookmarkListWindow || !fileName)
        return;
    RegionCommands().SelectBookmarkRow(int32_t(index));
    // The list window shows the bookmarks of all open files in one run, so a row is the index plus
    // the bookmarks of the files before it: after a file with 4 bookmarks, index 2 is row 6.
    int64_t before = 0;
    for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
        for (auto& f : container->windows) {
            if (f->closing || !f->Document())
                continue;
            KREditDocument& d = *f->Document();
            if (strcasecmp(DocumentFileName(f.get()), fileName) == 0) {
                if (const BookmarkNode* b = BookmarkAt(d, index))
                    RegionCommands().FillBookmarkRow(int32_t(before + index), *b);
            } else {
                before += int64_t(d.bookmarks.size());
            }
        }
    documents_.UnlockFileWindowList();
    // FirstSelectedBookmarkRow can be negative, so the refill is given row 0 at the least.
    RegionCommands().RefillBookmarkList(std::max(RegionCommands().FirstSelectedBookmarkRow(), 0));
}

void MainDialogRegionEventsFacet::DeleteBookmarkAt(LSoundTime position)
{
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (!window || !window->Document())
        return;
    frame_.CreateUndoPointForActive("Delete Bookmark", true, nullptr);
    BookmarkList& list = window->Document()->bookmarks;
    // The position must match to the frame; if several bookmarks share it, only the first in the
    // list goes.
    auto it = std::find_if(list.begin(), list.end(),
                           [position](const BookmarkNode& b) { return b.position == position; });
    if (it == list.end()) {
        // Nothing was deleted, so the undo point made above is taken back; otherwise the user
        // would find an undo step that does nothing.
        frame_.DiscardLastUndoStateForActive();
        return;
    }
    list.erase(it);
    window->RefreshBookmarks();
    if (events_.bookmarkListWindow) {
        // When the last bookmark of the project is gone, the list window is closed and the layout
        // and controls are updated instead of showing an empty list.
        if (refresh_.ProjectHasBookmarks()) {
            RegionCommands().RefillBookmarkList(std::max(RegionCommands().FirstSelectedBookmarkRow(), 0));
        } else {
            events_.CloseToolWindow(events_.bookmarkListWindow);
            events_.UpdateFileWindowLayout();
            window_.UpdateControls();
        }
    }
    frame_.FinishEditForActive();
}

void MainDialogRegionEventsFacet::OnBookmarkEvent(int32_t code, int64_t p1, int64_t p2)
{
    switch (code) {
    case 62:
        SelectBetweenBookmarks(reinterpret_cast<const char*>(p1), p2);
        break;
    case 63:
        SelectCursorToBookmark(reinterpret_cast<const char*>(p1));
        break;
    case 64:
        BookmarkDragged(p1, reinterpret_cast<const char*>(p2));
        break;
    case 65:
        // A drag is one undo step made by two events: 65 opens it before the bookmark moves and 66
        // finishes it, so they must come as a pair.
        frame_.CreateUndoPointForActive("Move Bookmark", true, nullptr);
        break;
    case 66:
        frame_.FinishEditForActive();
        IncrementUsageCounter("BkmkDrag");
        break;
    case 83:
        DeleteBookmarkAt(p1);
        break;
    default:
        break;
    }
}
