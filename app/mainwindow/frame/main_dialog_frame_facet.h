#pragma once

// The main window as the editor frame (frame/main_dialog_frame.cpp,
// editing/main_dialog_undo.cpp, transport/main_dialog_transport.cpp): help
// topics, the player band's background, loop and speed checks, the recording
// test, region renames, new file windows, the message-bar notices and
// tool-bar callouts, Undo and Redo, the transport stop and the auto-save.

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/frame/frame_facet_host.h"
#include "editor/commands/editor_frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class KRFileWindow;
class LDocumentHostMainWindow;
class MainDialogEffectCommandsFacet;
class MainDialogPasteCommandsFacet;
class MainDialogToolCommandsFacet;
class MainDialogVideoExportFacet;
class LPaintContext;
class LPaintControlPrePaint;
class MainDialogDispatchFacet;
class MainDialogMessageBarKind;
class MainDialogProjectFileWriter;
class MainDialogRegionList;
class MainDialogToolEventsFacet;
class MainDialogRefreshFacet;

// The project's auto-save: the file written while working (A) and the
// backup of what an earlier run left (B), whole paths.
struct KRAutoSave
{
    std::string name;
    std::string backupPath;
    std::string autoSavePath;
    bool overwriteAllowed = false;
    bool flag = false;
};

class MainDialogFrameFacet : public KREditorProjectFile,
                             public KREditorWindowNotes,
                             public KREditorWindowScope,
                             public KREditorTransport
{
public:
    // The owners of the wizards and dialogs whose help topic wins over the index.
    struct Wizards
    {
        MainDialogPasteCommandsFacet& batch;
        MainDialogEffectCommandsFacet& noise;
        MainDialogToolCommandsFacet& ringtone;
        MainDialogVideoExportFacet& video;
    };

    // The tool events facet holds the transcript editor, the notifications
    // facet keeps the message bar's kind and the regions facet the region
    // list (all only referred to here); the refresh facet holds the tool bar
    // the callouts point at; the files facet writes the auto-saved project.
    MainDialogFrameFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, MainDialogFrameHost& host,
                         MainDialogDocuments& documents, MainDialogDispatchFacet& dispatch, Wizards wizards,
                         MainDialogToolEventsFacet& toolEvents, MainDialogMessageBarKind& messageBar,
                         MainDialogRegionList& regionList, MainDialogRefreshFacet& refresh,
                         MainDialogProjectFileWriter& projectWriter);
    // The region list from now on; null gives back the one handed to the constructor.
    void SetRegionList(MainDialogRegionList* list) { regionList_ = list ? list : &shownRegionList_; }
    // The project's writer from now on; null gives back the one handed to the constructor.
    void SetProjectFileWriter(MainDialogProjectFileWriter* writer)
    {
        projectWriter_ = writer ? writer : &shownProjectWriter_;
    }
    ~MainDialogFrameFacet() override;
    MainDialogFrameFacet(const MainDialogFrameFacet&) = delete;
    MainDialogFrameFacet& operator=(const MainDialogFrameFacet&) = delete;

    // The topic of the running wizard or dialog, else the index.
    void ShowHelp();
    // The player panel's band at the window's bottom and its top line.
    void PaintBackground(LPaintContext& context);
    // The painter behind every other view of the window, made on the first
    // layout and kept as large as the window's content.
    void LayoutBackgroundPainter();
    bool IsAllFilesSelected() override { return allFilesSelected; }
    void RenameProjectFile(const char* newPath, const char* oldPath) override;
    // Regions of the file oldName (letter case ignored) move to newName.
    void RenameFileInRegions(const char* newName, const char* oldName);
    // The auto-save's write over its backup: 0 on success, else an error number.
    int AutoSaveProject() override;
    bool StopTransport(bool userRequest) override;
    void PlayFromCursor() override;
    bool IsPlaying() override;
    bool IsLoopPlay() override { return loopPlay; }
    void SetLoopPlay(bool on) override;
    bool IsRecording() override;
    void UpdatePlaySpeedChecks() override;
    void NoteAction(uint32_t action) override { assistantActions.NoteAction(action); }
    void ShowLowDiskSpaceMessage() override;
    // Shows a new file window: the open-file limit, the arrangement settings,
    // the file-dependent views and the silence suggestions.
    bool AddFileWindow(std::unique_ptr<KRFileWindow> window);
    // A window made for a new sound: shown as above, then auto-normalized.
    bool ShowNewFileWindow(std::unique_ptr<KRFileWindow> window) override;
    // Undo (9401) and Redo (9402); false for other commands.
    bool HandleUndoRedoCommand(int command);
    void UndoCommand();
    void RedoCommand();
    // The message bar with one link, close command 11001, style 0.
    void ShowMessageBarNotice(const char* text, const char* link, int32_t command, int32_t kind);
    // "Recorder"/"Mode" (default 3: playback goes on when a take stops).
    static int32_t RecordMode();
    void ShowToolbarButtonCallout(int command, int tab, const char* text);
    // The idle caption of status-bar part 0.
    static const char* IdleCaption() { return "Klangor"; }

    // The editor frame's state.
    bool allFilesSelected = false;
    bool loopPlay = false;
    bool recordingInProgress = false;
    LAssistantBarActions assistantActions;
    KRAutoSave autoSave;
    std::vector<std::pair<int, std::string>> toolbarCallouts;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogFrameHost& host_;
    MainDialogDocuments& documents_;
    MainDialogDispatchFacet& dispatch_;
    Wizards wizards_;
    MainDialogToolEventsFacet& toolEvents_;
    MainDialogMessageBarKind& messageBar_;
    MainDialogRegionList& shownRegionList_;
    MainDialogRegionList* regionList_;
    MainDialogRefreshFacet& refresh_;
    MainDialogProjectFileWriter& shownProjectWriter_;
    MainDialogProjectFileWriter* projectWriter_;
    std::unique_ptr<LPaintControlPrePaint> backgroundPainter;
};
