#pragma once

// Region and bookmark events: the waveform views, the file window's commands
// and the two list windows tell the main window that a region was dragged,
// recoloured, renamed, played, selected or applied to other files, that the
// silence suggestions are to be trimmed or removed, and that bookmarks were
// selected between, dragged or deleted. The region commands and the list
// rows are the ones handed in (the regions facet; tests hand a stand-in),
// and so are the modal runs.

#include "app/mainwindow/editing/main_dialog_region_commands.h"
#include "app/mainwindow/events/region_events_dialogs.h"
#include "app/mainwindow/events/region_events_facet_host.h"

#include <cstdint>
#include <string>
#include <vector>

class KREditorFrame;
class KRFileWindow;
class LDocumentHostMainWindow;
class MainDialogActiveRefreshFacet;
class MainDialogClipboardFacet;
class MainDialogDocuments;
class MainDialogEventsFacet;
class MainDialogFilesFacet;
class MainDialogRefreshFacet;
class MainDialogWindowLayout;
struct WaveformRegion;
struct WaveformSuggestion;

class MainDialogRegionEventsFacet
{
public:
    MainDialogRegionEventsFacet(LDocumentHostMainWindow& window, KREditorFrame& frame,
                                MainDialogRegionEventsHost& host, MainDialogDocuments& documents,
                                MainDialogFilesFacet& files, MainDialogEventsFacet& events,
                                MainDialogClipboardFacet& clipboard, MainDialogRefreshFacet& refresh,
                                MainDialogActiveRefreshFacet& activeRefresh, MainDialogRegionCommands& commands,
                                MainDialogRegionEventsDialogs& dialogs, MainDialogWindowLayout& layout)
        : window_(window), frame_(frame), host_(host), documents_(documents), files_(files), events_(events),
          clipboard_(clipboard), refresh_(refresh), activeRefresh_(activeRefresh), shownCommands_(commands),
          commands_(&commands),
          shownDialogs_(dialogs), dialogs_(&dialogs), layout_(layout)
    {
    }
    MainDialogRegionEventsFacet(const MainDialogRegionEventsFacet&) = delete;
    MainDialogRegionEventsFacet& operator=(const MainDialogRegionEventsFacet&) = delete;

    // The region commands and the modal runs from now on; null gives back
    // the ones handed to the constructor.
    void SetRegionCommands(MainDialogRegionCommands* commands)
    {
        commands_ = commands ? commands : &shownCommands_;
    }
    MainDialogRegionCommands& RegionCommands() { return *commands_; }
    void SetDialogs(MainDialogRegionEventsDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogRegionEventsDialogs& Dialogs() { return *dialogs_; }

    void OnRegionEvent(int32_t code, int64_t p1, int64_t p2);
    void OnBookmarkEvent(int32_t code, int64_t p1, int64_t p2);
    // Event 82/124: name null asks; a given name of 1 to 259 bytes is taken as it is.
    void RenameRegion(uint32_t id, const char* name);
    // Event 97: the regions at the indexes (user regions, in list order) go to chosen files.
    void ApplyRegionsToOtherFiles(const std::vector<int32_t>& indexes);
    // Event 180 (deleteAudio) and 181 over the active file's trim suggestions.
    void RemoveSilences(bool deleteAudio);
    // The project's user regions (the silence suggestions are its trim list).
    RegionNode* FindUserRegion(uint32_t id);
    RegionNode* UserRegionAt(int64_t index);
    RegionNode* FindTrimRegion(uint32_t id);

    // The files event 97 still has to open.
    std::vector<std::string> pendingRegionOpens;

private:
    void RegionChanged(const WaveformRegion* record);
    void PlayRegion(uint32_t id);
    // The trim region of the record, removed with its own undo point.
    void DeleteTrimRegion(uint32_t id);
    void TrimAt(KRFileWindow* window, uint32_t id, int64_t start, int64_t end);
    void TrimRegionMoved(const WaveformSuggestion* record);
    // Some open file holds a bookmark of that name (letter case ignored).
    bool BookmarkIsOpen(const char* name);
    void SelectBetweenBookmarks(const char* name, int64_t otherIndex);
    void SelectCursorToBookmark(const char* name);
    void BookmarkDragged(int64_t index, const char* fileName);
    void DeleteBookmarkAt(int64_t position);

    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogRegionEventsHost& host_;
    MainDialogDocuments& documents_;
    MainDialogFilesFacet& files_;
    MainDialogEventsFacet& events_;
    MainDialogClipboardFacet& clipboard_;
    MainDialogRefreshFacet& refresh_;
    MainDialogActiveRefreshFacet& activeRefresh_;
    MainDialogRegionCommands& shownCommands_;
    MainDialogRegionCommands* commands_;
    MainDialogRegionEventsDialogs& shownDialogs_;
    MainDialogRegionEventsDialogs* dialogs_;
    MainDialogWindowLayout& layout_;
};
