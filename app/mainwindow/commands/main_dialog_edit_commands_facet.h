#pragma once

// The main window's crossfades, inserts, trims, go-to, play speed, clip type
// and Record Settings commands and the region list's dialog. The commands
// edit through the editor frame, reach the rest of the window through the
// host and ask through the dialogs handed in; Auto Trim tries its two trims
// through MainDialogEditTrims (the facet's own unless a test hands another).
// The facet answers the selection keys (Select None, to Start, to End).

#include "app/mainwindow/commands/edit_commands_dialogs.h"
#include "app/mainwindow/commands/edit_commands_facet_host.h"
#include "app/mainwindow/commands/edit_commands_trims.h"
#include "app/mainwindow/dispatch/selection_key_targets.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "audio/storage/cut_list.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <memory>

class KREditorFrame;
class KRFileWindow;
class LMainWindow;
class MainDialogClipboardFacet;
class MainDialogDispatchFacet;
class MainDialogEffectCommandsFacet;
class MainDialogPasteCommandsFacet;
class MainDialogPasteMixFacet;
class MainDialogPlayFacet;
class MainDialogRefreshFacet;
class MainDialogRegionsFacet;
class MainDialogSafeRecordGuard;
class MainDialogToolWindows;
class MainDialogWindowLayout;
class MainDialogWindowTabsFacet;
class RegionDlg;

class MainDialogEditCommandsFacet : public MainDialogEditTrims, public MainDialogSelectionKeyTargets
{
public:
    // What the commands reach beside the host: the bookmark and region
    // lists' windows, the transport and the held movement (play), the scrub
    // (the tab bar), the player panel, the loader of an inserted file and
    // the selections to the file's ends and the assistant bar's feature code.
    struct Neighbours
    {
        MainDialogToolWindows& toolWindows;
        MainDialogDispatchFacet& dispatch; // the open-a-file prompt
        MainDialogPlayFacet& play;
        MainDialogWindowTabsFacet& windowTabs;
        MainDialogRefreshFacet& refresh;
        MainDialogPasteMixFacet& pasteMix;
        MainDialogPasteCommandsFacet& pasteCommands;
        MainDialogEffectCommandsFacet& effectCommands;
        MainDialogSafeRecordGuard& safeRecord;
        MainDialogWindowLayout& layout; // the active audio window
        MainDialogRegionsFacet& regions;
        MainDialogClipboardFacet& clipboard;
    };
    MainDialogEditCommandsFacet(LMainWindow& window, KREditorFrame& frame, MainDialogEditCommandsHost& host,
                                MainDialogDocuments& documents, MainDialogEditDialogs& dialogs, Neighbours neighbours)
        : window_(window), frame_(frame), host_(host), documents_(documents), facets_(neighbours),
          shownDialogs_(dialogs), dialogs_(&dialogs), trims_(this)
    {
    }
    MainDialogEditCommandsFacet(const MainDialogEditCommandsFacet&) = delete;
    MainDialogEditCommandsFacet& operator=(const MainDialogEditCommandsFacet&) = delete;

    // The dialogs and trims the commands use from now on; null gives back
    // the ones handed to the constructor (the trims: the facet's own).
    void SetDialogs(MainDialogEditDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    void SetTrims(MainDialogEditTrims* trims) { trims_ = trims ? trims : this; }
    MainDialogEditDialogs& Dialogs() { return *dialogs_; }

    // Crossfade Selection, Repeat Loop, Insert Silence and Insert File, the
    // trims and Recall Mark Selection (commands/crossfade_commands.cpp,
    // commands/insert_repeat_trim.cpp) ----------------------------------------
    // 4022: the file crossfaded with itself over the selection, one undo step.
    void CrossfadeSelectionCommand();
    // 2016: the selection (the whole file when none) repeated in place.
    void RepeatLoopCommand();
    // Kind 0 at the start, 1 at the cursor, 2 at the end.
    void InsertSilence(int32_t kind);
    void InsertFile(int32_t kind);
    // The active window when the disk has room and the transport stopped.
    KRFileWindow* InsertTargetWindow();
    // Kind 1 the start, 2 the end: the detected silence first, else the
    // threshold trim.
    void AutoTrimCommand(int32_t kind);
    void AutoTrimStartCommand();
    void AutoTrimEndCommand();
    void TrimSilencesCommand();
    // 2035: [first mark, second mark] selected, the cursor kept.
    void SelectMarkedRange();
    bool TrimDetectedSilence(int32_t kind) override;
    bool AutoTrimEdges(bool trimStart, bool trimEnd) override;
    // The trimmed sound's bookmarks, regions, cursor and view; false when not applied.
    bool ApplyTrimSilencesResult(KRFileWindow* window, const AutoTrimSettings& settings);

    // Go to start and end, play speeds, clip types, the Record Settings
    // window and the region list (commands/go_to_commands.cpp,
    // view_speed_commands.cpp, bookmark_list_commands.cpp) -----------------
    // Mode 0 to the usable selection's start, 1 to the file's start (the
    // selection dropped), 2 one of them as the cursor and selection decide.
    void GoToStartCommand(uint32_t mode);
    // Mode 0 to the processing end, 1 to the file's end, 2 as Go to Start's.
    void GoToEnd(int32_t mode);
    // 2011: the selection dropped at the cursor.
    void SelectNone() override;
    // 2012 and 2013: the range from the cursor to the file's start or end.
    bool SelectToStart() override;
    bool SelectToEnd() override;
    // Playback stops before a go-to command and plays on from the cursor after.
    void BeginGoToBracket();
    void EndGoToBracket();
    void SetPlaySpeedCommand(int32_t index);
    // The clip type of the segment under the cursor (1 voice, 2 music, 4 other, 6 percussion).
    void SetClipTypeCommand(uint32_t type);
    // The floating "Record Settings" window before a take, when wanted.
    void ShowRecordSettingsWindow();
    RegionDlg* RegionListDialog();

    // Go-to, speed and region list commands: state.
    std::unique_ptr<LWindow> recordSettingsWindow;

private:
    LMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogEditCommandsHost& host_;
    MainDialogDocuments& documents_;
    Neighbours facets_;
    MainDialogEditDialogs& shownDialogs_;
    MainDialogEditDialogs* dialogs_;
    MainDialogEditTrims* trims_;
};
