/*
 * Carries out region and bookmark commands: adding, deleting, saving, copying and selecting
 * regions, visiting and clearing bookmarks, and stopping the transport. The host object supplies
 * the region list, open windows, playback and panels, so the only state kept here is the id
 * counter. A region holds a file name and a frame range but no audio, so its sound is read from an
 * open window showing that file. Edits keep one order: undo point, change, refresh, end of the
 * edit.
 */
#include "editor/commands/regions/region_commands.h"

#include "audio/stream/stream_time.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "core/text/time_text.h"
#include "editor/commands/bookmarks/bookmark_list.h"
#include "editor/commands/bookmarks/bookmark_names.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// "set and not '0'".
bool SettingOn(const char* name)
{
    // An empty text counts as off and any text other than exactly "0" as on, so "no" would count
    // as on too.
    const std::string v = SettingText("Settings", name);
    return !v.empty() && v != "0";
}

// Null or all-blank text gives an empty string, which AddRegion takes as an invalid name. Inner
// blanks stay: in " a b\n" the first kept index is 1 and the last 3, so 3 characters, "a b", are
// returned.
std::string TrimBlanks(const char* text)
{
    std::string s = text ? text : "";
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The walk bracket of the file host: the window list holds still meanwhile.
struct WindowWalk
{
    // The destructor ends the walk, so a return from inside a loop, as in RegionFileWindow, can't
    // leave the window list held.
    explicit WindowWalk(KRBookmarkRegionHost& h) : host(h) { host.BeginWindowWalk(); }
    ~WindowWalk() { host.EndWindowWalk(); }
    KRBookmarkRegionHost& host;
};

// Longer texts are cut to the size of the button's buffer. Callers compare the answer of Show with
// the button's number, 1 for b1 and 3 for b3, so the order of the texts matters.
void SetButtons(LMessageBox& box, const char* b1, const char* b2, const char* b3 = "")
{
    snprintf(box.button1, sizeof box.button1, "%s", b1);
    snprintf(box.button2, sizeof box.button2, "%s", b2);
    snprintf(box.button3, sizeof box.button3, "%s", b3);
}

// The first id handed out is 0, so an id of 0 is a real region and can't stand for "none".
std::atomic<uint32_t> regionCounter{0};

// The first open window showing the region's file (exact name), or null.
KRFileWindow* RegionFileWindow(KRBookmarkRegionHost& host, const RegionNode& region)
{
    // Only the name without its folder is compared, and case counts here, unlike in SelectRegion.
    // With two files of the same name open, the first window in list order wins.
    WindowWalk walk(host);
    for (const auto& group : host.OpenFileWindows())
        for (KRFileWindow* w : group)
            if (w->Document() && region.fileName == GetFileNamePart(w->Document()->Path()))
                return w;
    return nullptr;
}

} // namespace

// ---- host defaults ----

void KRBookmarkRegionHost::SetCurrentRegion(KRFileWindow* window, uint32_t id)
{
    if (!window)
        return;
    // Each view has its own region list and currentOverlay points into it, so the id is looked up
    // in each view separately. A view without the id keeps the overlay it had.
    for (KRWaveformView* v : {&window->mainView, &window->overviewView}) {
        for (WaveformRegion& r : v->regions)
            if (r.id == id)
                v->currentOverlay = &r;
        v->Redraw();
    }
}

bool KRBookmarkRegionHost::AskSavePath(const char* title, std::string* folder, std::string* path)
{
    // Pairs of label and pattern, each ended by a zero. The written final \0 and the literal's own
    // terminator together make the double zero that closes the list.
    static const char kWaveFilter[] = "Wave (*.wav)\0*.wav\0";
    int32_t group = 0;
    return ShowSaveFileDialog(CommandView(), path, title, folder, kWaveFilter, "wav", &group);
}

// ---- the project's region list ----

uint32_t NextRegionId()
{
    // fetch_add returns the value before the addition in one atomic step, so callers on different
    // threads get different ids until the 32-bit counter wraps.
    return regionCounter.fetch_add(1);
}

// Turns the document's current selection into a region at the end of the list. The selection isn't
// checked here; AddRegion tests it first. The returned reference is to the entry in the list, not
// to a copy.
RegionNode& AddProjectRegion(RegionList& list, const KREditDocument& document, const char* name,
                             uint32_t colour)
{
    RegionNode r;
    r.name = name;
    r.fileName = GetFileNamePart(document.Path());
    r.colourId = int32_t(colour);
    r.value1 = -1;
    r.value2 = 0;
    r.id = NextRegionId();
    r.start = document.selectionStart;
    r.end = document.selectionEnd;
    // The rate is set before the times because both conversions below read it. For example, 88200
    // frames at 44100 Hz are 2000 ms.
    r.rate = uint32_t(document.sound.GetRate());
    r.startMilliseconds = FramesToMilliseconds(r.start, int32_t(r.rate));
    r.endMilliseconds = FramesToMilliseconds(r.end, int32_t(r.rate));
    list.push_back(std::move(r));
    return list.back();
}

// The main list is searched before trimList, which may be null. The result points into whichever
// list held the id, so it must not be used after that entry is removed.
RegionNode* FindProjectRegion(RegionList& list, RegionList* trimList, uint32_t id)
{
    for (RegionList* l : {&list, trimList})
        if (l)
            for (RegionNode& r : *l)
                if (r.id == id)
                    return &r;
    return nullptr;
}

bool RemoveProjectRegion(RegionList& list, uint32_t id)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->id == id) {
            // The erase invalidates the iterator, so the function returns at once instead of going
            // on with the loop. Only the first entry with the id goes.
            list.erase(it);
            return true;
        }
    return false;
}

// Case is ignored, so "Intro" finds "intro" and AddRegion asks before adding the second. With
// several matches the first is returned.
RegionNode* FindRegionByName(RegionList& list, const char* name)
{
    for (RegionNode& r : list)
        if (strcasecmp(r.name.c_str(), name) == 0)
            return &r;
    return nullptr;
}

// ---- texts ----

std::string DefaultRegionName(const char* filePart, int64_t startMs, int64_t endMs)
{
    char start[260], end[260];
    FormatTimeCentis(startMs, start);
    FormatTimeCentis(endMs, end);
    // The same file and selection times give the same text, which is how AddRegion can recognise
    // an untouched default name.
    return std::string(filePart) + "@" + start + "-" + end;
}

std::string RegionSaveFileName(const char* regionName)
{
    std::string s = regionName;
    for (char& c : s)
        if (c == ':')
            c = '.';
    return s;
}

// Picks the panel's starting folder: the one last used for saving a region, then the document's
// own, then the SaveAsDir setting with the Music folder as its fallback. The first two must still
// exist as folders; a null documentPath just skips the second.
std::string RegionSaveFolder(const char* documentPath)
{
    const std::string stored = SettingText("Settings", "SaveRegionDir");
    if (!stored.empty() && IsDirectory(stored.c_str()))
        return stored;
    const std::string own = documentPath ? GetFolderOfPath(documentPath) : std::string();
    if (!own.empty() && IsDirectory(own.c_str()))
        return own;
    std::string music;
    GetUserFolder(music, LUserFolderKind::Music, "Music");
    return SettingText("Settings", "SaveAsDir", music.c_str());
}

// ---- commands ----

void AddRegion(KRBookmarkRegionHost& host, bool quiet, bool pastedClip)
{
    KREditorFrame& frame = host.EditorFrame();
    KRFileWindow* w = frame.EditorDocuments().GetActiveFileWindow();
    RegionList* regions = host.Regions();
    if (!IsUsableFileWindow(w) || !FileWindowHasAudio(w) || !regions)
        return;
    KREditDocument& d = *w->Document();
    if (!d.IsSelectionValid())
        return;
    // The undo point comes with the first change, so an add that is refused
    // or cancelled leaves no step that undoes nothing.
    bool undoTaken = false;
    // Calling it twice takes one undo point. When a region is replaced, the call before the
    // removal does the work and the one before the add does nothing, so a single undo covers both
    // changes.
    auto takeUndoPoint = [&] {
        if (!undoTaken)
            frame.CreateUndoPoint(w, "Add a region", true, false, nullptr);
        undoTaken = true;
    };

    const std::string filePart = pastedClip ? GetPastedClipBaseName() : GetFileNamePart(d.Path());
    const int64_t rate = d.sound.GetRate();
    const std::string defaultName =
        DefaultRegionName(filePart.c_str(), FramesToMilliseconds(d.selectionStart, int32_t(rate)),
                          FramesToMilliseconds(d.selectionEnd, int32_t(rate)));
    std::string name = defaultName;
    // In quiet mode nothing is asked: the default name is used as it is and no check for an equal
    // name is made.
    if (!quiet) {
        char text[260];
        snprintf(text, sizeof text, "%s", defaultName.c_str());
        platform::View* owner = w->view.get();
        if (!AskForText(text, "Enter Region Name", owner, nullptr, kBookmarkHelpTopic, "OK"))
            return;
        // Each pass trims and tests what text holds now. A break leaves with a name to use, a
        // continue tests the newly entered text, and a return drops the command.
        for (;;) {
            name = TrimBlanks(text);
            if (name.empty()) {
                LMessageBox box(owner, "Please input a valid name.", "Region");
                SetButtons(box, "New Name", "Cancel");
                // The order of the two tests matters: the name is asked for again only if "New
                // Name" was chosen.
                if (box.Show() != 1 ||
                    !AskForText(text, "Enter Region Name", owner, nullptr, kBookmarkHelpTopic, "OK"))
                    return;
                continue;
            }
            // An unchanged default name skips the search for duplicates, so adding the same
            // selection twice gives two entries with equal names.
            if (name == defaultName)
                break;
            RegionNode* same = FindRegionByName(*regions, name.c_str());
            if (!same)
                break;
            LMessageBox box(owner,
                            "Another region with the same name already exists. Do you want to replace it?",
                            "Klangor Audio Editor");
            SetButtons(box, "Replace", "Cancel", "Don't Replace");
            const int answer = box.Show();
            // "Don't Replace" goes back to the name prompt, which still holds the refused name for
            // editing; an answer other than 1 or 3 ends the command.
            if (answer == 3) {
                if (!AskForText(text, "Enter Region Name", owner, nullptr, kBookmarkHelpTopic, "OK"))
                    return;
                continue;
            }
            if (answer != 1)
                return;
            // The id is copied because the removal destroys the entry that same points to.
            const uint32_t oldId = same->id;
            takeUndoPoint();
            RefreshRegionOverlays(host, oldId);
            RemoveProjectRegion(*regions, oldId);
            host.MarkProjectModified();
            break;
        }
    }
    takeUndoPoint();
    AddProjectRegion(*regions, d, name.c_str(), kAddedRegionColour);
    host.MarkProjectModified();
    // Refreshed after the add, since the windows are handed the list as it stands at this moment.
    w->RefreshRegions(*regions, true, 0, true, 0);
    host.RefreshRegionList(name.c_str());
    frame.FinishEditAction(w, nullptr);
    IncrementUsageCounter("SetRegion");
}

void DeleteRegions(KRBookmarkRegionHost& host, const std::vector<uint32_t>& ids)
{
    KREditorFrame& frame = host.EditorFrame();
    RegionList* regions = host.Regions();
    if (!regions || ids.empty())
        return;
    // Must precede the removals so that undo can bring the regions back. If no undo point can be
    // made, nothing is deleted.
    if (!frame.CreateUndoPointForActive("Delete Region", true, nullptr))
        return;
    // An id that isn't in the list is passed over; the result of the removal isn't needed.
    for (uint32_t id : ids)
        RemoveProjectRegion(*regions, id);
    host.RefreshRegionList(nullptr);
    frame.FinishEditForActive();
    {
        // Runs after all removals, so the windows see the finished list. Each window is refreshed
        // once per id: 3 windows and 4 ids make 12 calls.
        WindowWalk walk(host);
        for (const auto& group : host.OpenFileWindows())
            for (KRFileWindow* w : group)
                for (uint32_t id : ids)
                    w->RefreshRegions(*regions, false, 1, true, id);
    }
    host.MarkProjectModified();
}

bool SaveRegionAs(KRBookmarkRegionHost& host, uint32_t id)
{
    RegionList* regions = host.Regions();
    if (!IsUsableFileWindow(host.EditorFrame().EditorDocuments().GetActiveFileWindow()) || !regions)
        return false;
    const RegionNode* found = nullptr;
    for (const RegionNode& r : *regions)
        if (r.id == id)
            found = &r; // the last one with the id
    if (!found)
        return false;
    // A copy: the panel runs the event loop, which may change the list.
    const RegionNode region = *found;
    // The region list names regions of every open file, not only the active one's.
    KRFileWindow* w = RegionFileWindow(host, region);
    if (!w)
        return false;
    std::string folder = RegionSaveFolder(w->Document()->Path());
    // With its extension: the panel takes a title's last ".xx" for one, which
    // would cut the hundredths off a region's default name.
    std::string path = RegionSaveFileName(region.name.c_str()) + ".wav";
    if (!host.AskSavePath("Save Region As", &folder, &path))
        return false;
    // Stored once the panel is accepted and before the audio is written, so the folder is
    // remembered for RegionSaveFolder even if the save then fails.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveRegionDir", folder.c_str());
    LCutListAudio sound;
    // Looks up the window afresh instead of using w, since the file may have been closed while the
    // panel was up.
    if (!GetRegionAudio(host, region, &sound))
        return false;
    const int result = host.SaveSoundToFile(sound, path.c_str());
    if (result == 0)
        return true;
    // Only result 2 is recorded as a failed save. Other nonzero results return false without a
    // note.
    if (result == 2) {
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "SaveRegion");
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "");
    }
    return false;
}

bool GetRegionAudio(KRBookmarkRegionHost& host, const RegionNode& region, LCutListAudio* out)
{
    // The region's file must be open in a window; otherwise out is left untouched and the result
    // is false. The frames come from the document as it is now, including edits made after the
    // region was added.
    KRFileWindow* w = RegionFileWindow(host, region);
    if (!w)
        return false;
    w->Document()->sound.CopyRangeTo(region.start, region.end, out);
    return true;
}

void CopyRegionToNewFile(KRBookmarkRegionHost& host, uint32_t id)
{
    RegionList* regions = host.Regions();
    // Unlike SaveRegionAs, this also finds regions in the host's trim list, and takes the first
    // match.
    RegionNode* found = regions ? FindProjectRegion(*regions, host.TrimRegions(), id) : nullptr;
    if (!found)
        return;
    // A copy, so that the name and range stay usable if the host calls below change the list.
    const RegionNode region = *found;
    if (!host.AllowAnotherFile())
        return;
    if (SettingOn("AutoArrangeWindows"))
        host.CascadeWindows();
    LCutListAudio sound;
    if (!GetRegionAudio(host, region, &sound))
        return;
    host.OpenSoundAsNewFile(sound, region.name.c_str());
    host.EditorFrame().EditorViews().UpdateFileDependentViews(true);
    IncrementUsageCounter("EvRegCpNew");
}

void RefreshRegionOverlays(KRBookmarkRegionHost& host, uint32_t id)
{
    RegionList* regions = host.Regions();
    if (!regions)
        return;
    WindowWalk walk(host);
    for (const auto& group : host.OpenFileWindows())
        for (KRFileWindow* w : group)
            w->RefreshRegions(*regions, false, 1, true, id);
}

void SelectRegion(KRBookmarkRegionHost& host, const RegionNode& target)
{
    KREditorFrame& frame = host.EditorFrame();
    // The entry may go while windows are activated: work on a copy.
    const RegionNode region = target;
    // If the transport can't be stopped, selection and windows stay as they were.
    if (!frame.StopTransport(true))
        return;
    bool any = false;
    std::vector<KRFileWindow*> chosen;
    {
        // The windows are gathered first and activated afterwards, so activating one can't disturb
        // the loops over the groups.
        WindowWalk walk(host);
        for (const auto& group : host.OpenFileWindows())
            for (KRFileWindow* w : group)
                if (w->Document() &&
                    strcasecmp(GetFileNamePart(w->Document()->Path()), region.fileName.c_str()) == 0) {
                    chosen.push_back(w);
                    // Leaves only the inner loop, so at most one window per group is chosen. A
                    // file shown in two groups gets its region selected in both.
                    break;
                }
        for (KRFileWindow* w : chosen) {
            any = true;
            host.ActivateFileWindow(w);
            host.SelectRegionListRow(region.name.c_str());
            frame.SetActiveSelection(w, region.start, region.end, region.end);
            frame.EditorActiveFileRefresh().RefreshActiveFileState(w);
            host.SetCurrentRegion(w, region.id);
        }
    }
    if (!any)
        return;
    // Stands after the loop, so playback is started once however many windows were chosen.
    if (SettingOn("PlayRegion"))
        host.Play(-1);
    IncrementUsageCounter("RegSel");
}

// Returns the bookmark's position, or 0 when the command is refused or no window has the name. A
// bookmark at the very start also gives 0, so the result alone doesn't tell whether one was found.
LSoundTime GoToBookmark(KRBookmarkRegionHost& host, const char* name, bool selectOnly, bool honourPlaySetting)
{
    if (!host.BookmarkListWindow() || !name)
        return 0;
    KREditorFrame& frame = host.EditorFrame();
    // Has to be read before StopTransport, which would make the answer false.
    const bool wasPlaying = frame.EditorTransport().IsPlaying();
    const bool play = honourPlaySetting && SettingOn("PlayBookMark");
    if (!frame.StopTransport(true))
        return 0;
    LSoundTime pos = 0;
    KRFileWindow* found = nullptr;
    {
        WindowWalk walk(host);
        for (const auto& group : host.OpenFileWindows()) {
            for (KRFileWindow* w : group)
                if (w->Document() && w->Document()->BookmarkNameExists(name)) {
                    found = w;
                    break;
                }
            // The break above leaves one group only; this one ends the search, so the first match
            // in list order is used.
            if (found)
                break;
        }
    }
    if (found) {
        KREditDocument& d = *found->Document();
        // Used without a null check, relying on BookmarkNameExists having just found the name in
        // this same document. The two must therefore match names by the same rule.
        BookmarkNode* b = FindBookmark(d, name);
        // The count stops at 255 instead of going on: 254 becomes 255, and 255 stays.
        if (b->shown < 255)
            ++b->shown;
        // Overwritten at each visit, so after this the field tells when the bookmark was last gone
        // to.
        b->creationTime = int64_t(time(nullptr));
        pos = b->position;
        host.ActivateFileWindow(found);
        // Both ends count as inside. With a selection of 100 to 200, a bookmark at 200 keeps it,
        // while one at 201 replaces it with an empty selection at 201 and resets the channel
        // choice.
        if (pos < d.selectionStart || pos > d.selectionEnd) {
            d.channelMode = 0;
            d.firstChannel = d.lastChannel = 0;
            SelectionRange empty;
            empty.start = empty.end = pos;
            found->SetSelection(empty, kSourceOther);
        }
        if (!selectOnly) {
            host.MoveCursorTo(pos);
            if (play)
                host.Play(pos);
        }
    }
    // Resumes what StopTransport interrupted, even if the bookmark wasn't found. With play set
    // this is skipped, so playback begun at the bookmark isn't started over.
    if (wasPlaying && !play)
        host.Play(-1);
    IncrementUsageCounter("Go2Bkmk");
    return pos;
}

void DeleteAllBookmarks(KRBookmarkRegionHost& host)
{
    KREditorFrame& frame = host.EditorFrame();
    LMessageBox box(host.CommandView(), "Delete all bookmark(s)?", "Confirm Delete All");
    SetButtons(box, "Delete", "Cancel");
    if (box.Show() != 1)
        return;
    {
        WindowWalk walk(host);
        for (const auto& group : host.OpenFileWindows())
            for (KRFileWindow* w : group) {
                KREditDocument* d = w->Document();
                // Files without bookmarks are skipped, so they get no undo step and aren't marked
                // as modified.
                if (!d || d->bookmarks.empty())
                    continue;
                // Taken per file and before the clear, so each file can get its own bookmarks back
                // by undo.
                frame.CreateUndoPoint(w, "Delete all bookmarks", true, true, nullptr);
                d->bookmarks.clear();
                d->modified = 1;
                w->RefreshBookmarks();
                frame.FinishEditAction(w, nullptr);
            }
    }
    if (BookmarkDlg* list = host.BookmarkListWindow())
        list->RefreshList(0);
    IncrementUsageCounter("BkmkDelAll");
}

void StopCommand(KRBookmarkRegionHost& host)
{
    KREditorFrame& frame = host.EditorFrame();
    KREditorTransport& transport = frame.EditorTransport();
    // The prompt is the last operand, so it can appear only when nothing plays or records. If it
    // returns true, the command ends here and isn't counted.
    if (!transport.IsPlaying() && !transport.IsRecording() && !host.IsRecorderActive() &&
        host.ShowOpenFileFirstPrompt(3006))
        return;
    // The status is brought up to date only if the transport did stop; the steps after it run
    // either way.
    if (frame.StopTransport(false))
        frame.EditorViews().UpdateSelectionStatus();
    if (frame.EditorViews().IsAssistantBarActive())
        host.NoteStopInAssistant();
    IncrementUsageCounter("CmStop");
}
