#pragma once

// The main window's editor effect commands, the surround mix, Crossfade to
// Other Clip and the state of its whole-file commands. The commands edit
// through the editor frame, reach the rest of the window through the host
// and open their dialogs and run their engines through the two interfaces
// handed in (tests hand stand-ins).

#include "app/mainwindow/commands/effect_commands_dialogs.h"
#include "app/mainwindow/commands/effect_commands_engines.h"
#include "app/mainwindow/commands/effect_commands_facet_host.h"
#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/documents/main_dialog_documents.h"

#include <cstdint>
#include <string>
#include <vector>

class KREditorFrame;
class KREffectOperation;
class KRFileWindow;
class LFileWindowList;
class LMainWindow;
class MainDialogActiveFileRefresh;
class MainDialogCmdlineFacet;
class MainDialogEffectMenuFacet;
class MainDialogFileCommandsFacet;
class MainDialogConversionFacet;
class MainDialogFrameFacet;
class MainDialogRegionsFacet;
class MainDialogToolWindows;
class MainDialogTransportCalls;
class MainDialogWindowLayout;

class MainDialogSafeRecordGuard;
class MainDialogSaveFacet;

class MainDialogEffectCommandsFacet
{
public:
    // The conversion facet turns a mono file to stereo and applies the
    // record settings again after a surround mix; the frame facet shows the
    // message bar's notices; the active-file refresh shows the format after a
    // surround mix.
    MainDialogEffectCommandsFacet(LMainWindow& window, KREditorFrame& frame,
                                  MainDialogEffectCommandsHost& host, MainDialogDocuments& documents,
                                  MainDialogEffectDialogs& dialogs, MainDialogEffectEngines& engines,
                                  MainDialogConversionFacet& conversion, MainDialogFrameFacet& frameFacet,
                                  MainDialogSafeRecordGuard& safeRecord, MainDialogWindowLayout& layout,
                                  MainDialogFileCommandsFacet& fileCommands, MainDialogCmdlineFacet& cmdline,
                                  MainDialogRegionsFacet& regions, MainDialogToolWindows& toolWindows,
                                  MainDialogActiveFileRefresh& activeFile, MainDialogTransportCalls& transport,
                                  MainDialogSaveFacet& save, MainDialogEffectMenuFacet& effectMenu,
                                  LFileWindowList& fileWindows)
        : window_(window), frame_(frame), host_(host), documents_(documents), shownDialogs_(dialogs), liveEngines_(engines),
          activeFile_(activeFile), dialogs_(&dialogs), engines_(&engines), conversion_(conversion), frameFacet_(frameFacet),
          safeRecord_(safeRecord), layout_(layout), fileCommands_(fileCommands), cmdline_(cmdline), regions_(regions),
          toolWindows_(toolWindows), transport_(transport), save_(save), effectMenu_(effectMenu), fileWindows_(fileWindows)
    {
    }
    MainDialogEffectCommandsFacet(const MainDialogEffectCommandsFacet&) = delete;
    MainDialogEffectCommandsFacet& operator=(const MainDialogEffectCommandsFacet&) = delete;

    // The dialogs and engines the commands use from now on; null gives back
    // the ones handed to the constructor.
    void SetDialogs(MainDialogEffectDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    void SetEngines(MainDialogEffectEngines* engines) { engines_ = engines ? engines : &liveEngines_; }
    MainDialogEffectDialogs& Dialogs() { return *dialogs_; }
    MainDialogEffectEngines& Engines() { return *engines_; }

    // Editor effect commands and the surround mix (commands/effect_commands_editor.cpp,
    // commands/surround_command.cpp) -------------------------------------------------
    // 4001/4801, 4450, 4017/10012, 4046/4079/4081/4443, 4029/4030/4066/7031, 4061/4078.
    void AmplifyCommand();
    void RemoveClippingCommand();
    void PitchChangeCommand(int mode);
    void NoiseRemovalWizardCommand(int command);
    void ReduceVocalsCommand(int command);
    void ReduceReverbCommand(int command);
    // 7007 and 7028 (audio required); true when a mix was made and opened.
    bool SurroundSoundEdit(bool needAudio);
    // One operation over the window's selection as one undo step (a transaction
    // or a point) in a progress window titled title; false, the document as it
    // was, when it failed or was cancelled.
    bool ApplyOperationAsUndoStep(KRFileWindow* window, KREffectOperation& operation, const char* undoName,
                                  bool transaction, const char* title);
    // The feature code, while the assistant bar is shown.
    void NoteEffectFeature(uint32_t code);

    // Editor effect commands: the running noise removal wizard's window.
    KRFileWindow* noiseWizardWindow = nullptr;

    // Crossfade to Other Clip (crossfade_to_clip_command.cpp) --------------
    // 4050: the clip the crossfade-to-clip dialog joined replaces the active
    // file's sound as one undo step; a dialog left to pick a stretch or a
    // cursor leaves the message bar that brings it back.
    void CrossfadeToOtherClipCommand();
    // Normalize over the active file after the crossfade.
    void NormalizeAfterCrossfade();

    // Whole-file commands: Save All, CD tracks, Copy to CD, tags, the surround
    // conversion's settings, the key and BPM prompts (commands/file_level_commands.cpp).
    // 3200: the playback device setting applied again unless its device is still there.
    void CheckPlaybackDevice();
    // The changed file windows in list order.
    std::vector<KRFileWindow*> ChangedFileWindows();
    bool SaveAllAutomatically(const std::vector<KRFileWindow*>& windows);
    bool SaveAllInPlace(const std::vector<KRFileWindow*>& windows);
    // 2135: the temporal analysis pane's graph saved as a PNG picture.
    bool ExportTemporalGraph();
    // The temporal analysis pane: its scale and its file's current region;
    // the analysed region selected again in its file (message 52).
    void SetTemporalFftView(bool logarithmic);
    void ReselectTemporalRegion();
    // Whole-file commands: state (the list file of the last Copy to CD, the last drive count).
    std::string lastBurnListPath;
    int lastDiscDriveCount = -1;
    // The command-table rows of "RecentEffect0" and "RecentEffect1"; all zero when unset or unknown.
    KRContextMenuItem recentEffectSlots[2];

private:
    LMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogEffectCommandsHost& host_;
    MainDialogDocuments& documents_;
    MainDialogEffectDialogs& shownDialogs_;
    MainDialogEffectEngines& liveEngines_;
    MainDialogActiveFileRefresh& activeFile_;
    MainDialogEffectDialogs* dialogs_;
    MainDialogEffectEngines* engines_;
    MainDialogConversionFacet& conversion_;
    MainDialogFrameFacet& frameFacet_;
    // Whether a safe take keeps Crossfade to Other Clip from running (the record facet's).
    MainDialogSafeRecordGuard& safeRecord_;
    MainDialogWindowLayout& layout_;
    MainDialogFileCommandsFacet& fileCommands_;
    MainDialogCmdlineFacet& cmdline_;
    // The surround mix opens as a new file through the region commands.
    MainDialogRegionsFacet& regions_;
    // The temporal analysis pane the commands refresh.
    MainDialogToolWindows& toolWindows_;
    // The playback device setting applied again.
    MainDialogTransportCalls& transport_;
    // Save All's saves and their state.
    MainDialogSaveFacet& save_;
    // Pitch Change renders through the effect menu's stream edit.
    MainDialogEffectMenuFacet& effectMenu_;
    // The open files' tabs a saved mix retitles.
    LFileWindowList& fileWindows_;
};
