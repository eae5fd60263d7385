#pragma once

// The main window's region and bookmark commands: adding, deleting, saving,
// copying and selecting project regions, going to and deleting bookmarks,
// and the Stop command. The main window
// implements KRBookmarkRegionHost and its members call these; the editor
// sits below it and reaches the windows only through the host.

#include "audio/storage/cut_list.h"
#include "editor/filewindow/edit_document.h"

#include <cstdint>
#include <string>
#include <vector>

class BookmarkDlg;
class KREditorFrame;
class KRFileWindow;
namespace platform {
class View;
}

// Colour id of a region made by Add Region.
constexpr uint32_t kAddedRegionColour = 137;

// What the commands need of the main window beyond the editor frame.
class KRBookmarkRegionHost
{
public:
    virtual ~KRBookmarkRegionHost() = default;

    virtual KREditorFrame& EditorFrame() = 0;
    // The open project's region list and its automatic-trim list; null without.
    virtual RegionList* Regions() = 0;
    virtual RegionList* TrimRegions() { return nullptr; }
    virtual void MarkProjectModified() = 0;
    // The open file windows, one list per container in order, closing ones
    // left out; between the two walk calls the window list holds still.
    virtual std::vector<std::vector<KRFileWindow*>> OpenFileWindows() = 0;
    virtual void BeginWindowWalk() {}
    virtual void EndWindowWalk() {}
    // The view that owns message boxes and panels.
    virtual platform::View* CommandView() = 0;
    // False (after the host's message) when no further file may open.
    virtual bool AllowAnotherFile() { return true; }
    virtual void CascadeWindows() {}
    // Makes the window's container active and the window its current one.
    virtual void ActivateFileWindow(KRFileWindow* window) = 0;
    // Plays from position (-1: from the cursor).
    virtual void Play(LSoundTime position) = 0;
    virtual void MoveCursorTo(LSoundTime position) = 0;
    // The bookmark list window, null while it does not exist.
    virtual BookmarkDlg* BookmarkListWindow() = 0;
    // The region list window: refilled (selecting the row named selectName
    // when not null) and a row selected; both do nothing while it is closed.
    virtual void RefreshRegionList(const char* selectName) { (void)selectName; }
    virtual void SelectRegionListRow(const char* name) { (void)name; }
    // Makes a region the current one of the window's waveform views.
    virtual void SetCurrentRegion(KRFileWindow* window, uint32_t id);
    // The "open a file first" prompt for a command; true when it was shown.
    virtual bool ShowOpenFileFirstPrompt(int command)
    {
        (void)command;
        return false;
    }
    // The Stop command's neighbours.
    virtual bool IsRecorderActive() { return false; }
    virtual void NoteStopInAssistant() {}
    // The sound saved to path in a progress task ("Saving..."); 0 done,
    // 1 cancelled, 2 failed.
    virtual int SaveSoundToFile(const LCutListAudio& sound, const char* path) = 0;
    // The Save panel; false when cancelled. folder receives the chosen folder.
    virtual bool AskSavePath(const char* title, std::string* folder, std::string* path);
    // A new window over the sound under name (duplicates refused by the host).
    virtual void OpenSoundAsNewFile(const LCutListAudio& sound, const char* name) = 0;
    // Region export: the save settings dialog of a format (extension with its
    // dot) for a sound of that rate and channels, over owner.
    virtual void ShowSaveFormatSettings(platform::View* owner, const char* extension, uint32_t rate,
                                        uint8_t channels)
    {
        (void)owner, (void)extension, (void)rate, (void)channels;
    }
};

// The project's region lists and their program-wide ids ----------------------
// The next region id: a counter of the whole program from 0 up.
uint32_t NextRegionId();
// Appends {name, the document's file-name part, colour, a new id, the
// document's selection, rate and its milliseconds}.
RegionNode& AddProjectRegion(RegionList& list, const KREditDocument& document, const char* name,
                             uint32_t colour);
// The entry with the id: the region list first, then the trim-region list.
RegionNode* FindProjectRegion(RegionList& list, RegionList* trimList, uint32_t id);
// Unlinks and frees the first entry with the id; false when none.
bool RemoveProjectRegion(RegionList& list, uint32_t id);
// The first region named name, letter case ignored; null when none.
RegionNode* FindRegionByName(RegionList& list, const char* name);

// Texts -----------------------------------------------------------------------
// "file@h:mm:ss.hh-h:mm:ss.hh" (hundredths, 5 ms added before cutting).
std::string DefaultRegionName(const char* filePart, int64_t startMs, int64_t endMs);
// The region name offered to the save panel: every ':' becomes '.'.
std::string RegionSaveFileName(const char* regionName);
// "Settings"/"SaveRegionDir" when it is a folder, else the document's folder
// when it exists, else "Settings"/"SaveAsDir" (default the Music folder).
std::string RegionSaveFolder(const char* documentPath);

// Commands ------------------------------------------------------------------
// Add Region: an undo point "Add a region", the name (asked unless quiet),
// the new region at the end of the project's list.
void AddRegion(KRBookmarkRegionHost& host, bool quiet, bool pastedClip);
// One undo point "Delete Region" for every id.
void DeleteRegions(KRBookmarkRegionHost& host, const std::vector<uint32_t>& ids);
// True when saved.
bool SaveRegionAs(KRBookmarkRegionHost& host, uint32_t id);
void CopyRegionToNewFile(KRBookmarkRegionHost& host, uint32_t id);
// Copies [start, end) of the first open window whose file name is the
// region's (exact) into out; false when that file is not open.
bool GetRegionAudio(KRBookmarkRegionHost& host, const RegionNode& region, LCutListAudio* out);
// Removes the overlays of the region id from every open file window.
void RefreshRegionOverlays(KRBookmarkRegionHost& host, uint32_t id);
void SelectRegion(KRBookmarkRegionHost& host, const RegionNode& region);
// The bookmark's position (0 when no open document has it).
LSoundTime GoToBookmark(KRBookmarkRegionHost& host, const char* name, bool selectOnly,
                        bool honourPlaySetting);
// "Delete all bookmark(s)?" then one undo point per file.
void DeleteAllBookmarks(KRBookmarkRegionHost& host);
void StopCommand(KRBookmarkRegionHost& host);
