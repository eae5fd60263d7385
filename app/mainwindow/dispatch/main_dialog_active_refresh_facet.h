#pragma once

// What follows a change of the active file: the refresh of what shows it, the
// silence suggestions of its segments and Auto Trim, the status bar's format
// items and tempo, and the command bar's topics and items with the caption tool
// bar's buttons (dispatch/main_dialog_active_refresh.cpp, frame/main_dialog_status.cpp,
// documents/main_dialog_lossless.cpp). It is the editor's tools: the trims,
// the analyses and the bookmarks of an inserted file, and the views an edit
// refreshes.

#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/dispatch/active_refresh_facet_host.h"
#include "app/mainwindow/dispatch/active_refresh_readings.h"
#include "audio/storage/cut_list.h"
#include "editor/commands/editor_active_file_refresh.h"
#include "editor/commands/editor_tools.h"
#include "editor/commands/editor_views.h"

#include <cstdint>
#include <map>

class KREditDocument;
class KREditorFrame;
class KRFileWindow;
class KRProject;
class LFileCommandWindow;
class LMainWindow;
class MainDialogCreationFacet;
class MainDialogDocuments;
class MainDialogEffectCommandsFacet;
class MainDialogEventsFacet;
class MainDialogFurnitureFacet;
class MainDialogGuideRunning;
class MainDialogPasteCommandsFacet;
class MainDialogPlayFacet;
class MainDialogRefreshFacet;
class MainDialogRegionOverlays;
class MainDialogRegionsFacet;
class TagSet;

class MainDialogActiveRefreshFacet : public KREditorTools,
                                     public KREditorActiveFileRefresh,
                                     public KREditorViews,
                                     public MainDialogActiveFileRefresh
{
public:
    // The effect commands set the frequency-over-time view's scale; the paste
    // commands hold the caption tool bar; the play facet the history window;
    // the regions facet holds the bookmark list; the furniture the side bar;
    // the readings are the trim ranges and the clipboard; the files facet
    // keeps the recent files and the creation facet knows the assistant bar;
    // a running guide keeps the command bar away.
    MainDialogActiveRefreshFacet(LMainWindow& window, MainDialogActiveRefreshHost& host, KREditorFrame& frame,
                                 MainDialogDocuments& documents, MainDialogRefreshFacet& refresh,
                                 MainDialogEffectCommandsFacet& effectCommands,
                                 MainDialogPasteCommandsFacet& pasteCommands, MainDialogPlayFacet& play,
                                 MainDialogRegionsFacet& regions, MainDialogEventsFacet& events,
                                 MainDialogRegionOverlays& overlays, MainDialogFurnitureFacet& furniture,
                                 MainDialogActiveRefreshReadings& readings, LFileCommandWindow& files,
                                 MainDialogCreationFacet& creation, MainDialogGuideRunning& guide);
    // Tests: stand-in readings (null: the ones the facet was handed).
    void SetReadings(MainDialogActiveRefreshReadings* readings)
    {
        readings_ = readings ? readings : &shownReadings_;
    }

    // Everything that shows the active file, after an edit or an open: the
    // project's auto-save, the bookmark and region lists, the layout, the
    // status items and the controls; a new file gets its silence suggestions.
    void UpdateFileDependentViews(bool newFile) override;
    void AddRecentFile(const char* path) override;
    void UpdateSelectionStatus() override;
    bool IsAssistantBarActive() override;

    // The active window (or the given one) and its status items, after a change.
    void RefreshActiveFileState(bool isNewFile, KRFileWindow* window) override;
    void RefreshActiveFileState(KRFileWindow* window) override;
    void AutoArrangeIfEnabled() override;
    void RunSilenceDetection() override;
    void RunTrimAnalysis() override;
    // The trim and (withMiddle) middle-silence suggestions of the window's
    // segments, then its overlays.
    void SuggestSilences(KRFileWindow* window, bool withMiddle);
    // "Settings"/"AutoTrimThreshold" (default -20) in dB as the trim reader takes it.
    static int8_t AutoTrimThresholdDb();
    bool ShowTrimSuggestions(KRProject* target, KRFileWindow* window, uint16_t id) override;
    bool ShowMiddleSilenceSuggestions(KRProject* target, KRFileWindow* window, uint16_t id) override;
    void AddSilenceSuggestion(KRProject* target, KREditDocument* document, LSoundTime start, LSoundTime end,
                              uint32_t kind);
    // What a document that takes no suggestions does to the project's list.
    void DropSilenceSuggestions(KRProject* target);
    // Auto Trim: both analyses of every segment of the active file now, and
    // their suggestions under one undo state (none left when nothing new came).
    void AutoTrim() override;
    // The active file's suggestions hidden: they and the trim regions go.
    void DisableAutoTrimRegions() override;
    // The offer of bookmarks at both ends of a file inserted into the window.
    void BookmarkInsertedFile(KRFileWindow* window, LSoundTime start, LSoundTime end) override;

    // Status items.
    void UpdateFormatStatus() override;
    void UpdateKeyStatus(const char* keyText) override;
    void UpdateBpmStatus() override;
    void StoreBpmTag(double bpm) override;
    // Reads the tags of an audio file (the tag code installs it; none: no tags).
    static void (*readFileTagsSeam)(TagSet* tags, const char* path);

    // What the command bar shows; the explorer bar installs itself here.
    void UpdateCommandBarStates() override;
    void SetCommandBarTopicHidden(int index, bool hide);
    void SetCommandBarItemHidden(int command, bool hide);
    void SuspendCommandBarLayout(bool suspend);
    void EnableCaptionButton(int command, bool enabled);
    std::map<int, bool> captionButtonsEnabled;
    LSoundTime activeFileLength = 0;
    std::map<int, bool> commandBarTopicsHidden, commandBarItemsHidden;
    bool commandBarLayoutSuspended = false;
    bool commandBarLayoutRequested = false;
    int commandBarLayouts = 0;

private:
    LMainWindow& window_;
    MainDialogActiveRefreshHost& host_;
    KREditorFrame& frame_;
    MainDialogDocuments& documents_;
    MainDialogRefreshFacet& refresh_;
    MainDialogEffectCommandsFacet& effectCommands_;
    MainDialogPasteCommandsFacet& pasteCommands_;
    MainDialogPlayFacet& play_;
    MainDialogRegionsFacet& regions_;
    // The length display and the temporal analysis pane.
    MainDialogEventsFacet& events_;
    MainDialogRegionOverlays& overlays_;
    MainDialogFurnitureFacet& furniture_;
    MainDialogActiveRefreshReadings& shownReadings_;
    MainDialogActiveRefreshReadings* readings_;
    LFileCommandWindow& files_;
    MainDialogCreationFacet& creation_;
    MainDialogGuideRunning& guide_;
};
