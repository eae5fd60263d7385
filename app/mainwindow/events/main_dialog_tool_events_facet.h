#pragma once

// The main window's transcript edits and tool-window, analysis, start-screen
// and settings events, the Play Again position and the fade commands.

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/editing/main_dialog_transcript.h"
#include "app/mainwindow/events/tool_events_facet_host.h"
#include "app/mainwindow/editing/region_overlays.h"
#include "editor/commands/editor_transcript_notice.h"

#include <cstdint>
#include <memory>
#include <string>

class KREditorFrame;
class KRFileWindow;
class LMainWindow;
class MainDialogClipboardFacet;
class MainDialogActiveFileRefresh;
class MainDialogFilesFacet;
class MainDialogFrameFacet;
class MainDialogMessageBarKind;
class MainDialogNoticesFacet;
class MainDialogSafeRecordGuard;
class MainDialogSaveFacet;
class MainDialogServicesFacet;
class MainDialogSpeechCommands;
class MainDialogStartScreenFacet;
class MainDialogToolCommandsFacet;
class MainDialogToolWindows;
class MainDialogTransportCalls;
using LSoundTime = int64_t;

class MainDialogToolEventsFacet : public KREditorTranscriptNotice
{
public:
    // The tool windows whose events come here, the lookups over the open
    // files (services), the tool bar's drop-down menus and the frequency
    // analysis (tool commands), the Undo and Redo the transcript steps
    // through (frame), the message bar's notices and the edits the
    // transcript runs (clipboard) and what shows an analysis' result (the
    // active-file refresh).
    struct Neighbours
    {
        MainDialogToolWindows& toolWindows;
        MainDialogServicesFacet& services;
        MainDialogToolCommandsFacet& toolCommands;
        MainDialogFrameFacet& frame;
        MainDialogSafeRecordGuard& safeRecord;
        MainDialogSpeechCommands& speech;        // the transcript editor's clean-ups
        MainDialogFilesFacet& files;             // the opens
        MainDialogSaveFacet& save;               // the Open dialog, the deferred deletion
        MainDialogStartScreenFacet& startScreen; // the start screen while it is shown
        MainDialogNoticesFacet& notices;
        MainDialogClipboardFacet& clipboard;
        MainDialogMessageBarKind& messageBar;
        MainDialogRegionOverlays& regionOverlays; // the clipboard facet's
        MainDialogActiveFileRefresh& activeFile;
        MainDialogTransportCalls& transport; // the settings pages and the record device
    };
    MainDialogToolEventsFacet(LMainWindow& window, KREditorFrame& frame, MainDialogToolEventsHost& host,
                              MainDialogDocuments& documents, Neighbours neighbours)
        : window_(window), frame_(frame), host_(host), documents_(documents), facets_(neighbours),
          overlays_(&neighbours.regionOverlays)
    {
    }
    virtual ~MainDialogToolEventsFacet() = default;
    MainDialogToolEventsFacet(const MainDialogToolEventsFacet&) = delete;
    MainDialogToolEventsFacet& operator=(const MainDialogToolEventsFacet&) = delete;

    // Where an analysis result redraws the overlays from now on; null gives
    // back the one handed to the constructor.
    void SetRegionOverlays(MainDialogRegionOverlays* overlays)
    {
        overlays_ = overlays ? overlays : &facets_.regionOverlays;
    }

    // Transcript edits, tool-window, analysis-result, start-screen and settings
    // events (main_dialog_transcript.cpp, main_dialog_tool_events.cpp) ---------
    // 350-358, 401, 404, 405, 450, 500-505 and 2002; false for other codes.
    bool OnToolWindowEvent(int32_t code, int64_t p1, int64_t p2);
    static bool HandlesToolWindowEvent(int32_t code);
    // The transcript's selected words as the file window's selection (all
    // channels); false when nothing was selected.
    bool SelectTranscriptRange();
    void RemoveTranscriptWords();
    void MoveTranscriptWords();
    // After Redo (newer) or Undo: the transcript's neighbouring version.
    void StepTranscriptState(bool newer);
    void SplitAtTranscriptCursor();
    // The transcript the editor shows for the window, with words and no
    // longer being generated; null otherwise.
    KRTranscriptDocument* TranscriptSourceFor(KRFileWindow* window);
    // Event 450: only the first finished analysis of the mask in the order
    // 16, 1024, 8, 4, 2, 64, 128, 2048, 256, 512.
    void OnAnalysisResult(uint16_t id, uint32_t mask);
    // The bit of the mask an event handles; 0 when it names none of those.
    static uint32_t FirstAnalysisResultBit(uint32_t mask);
    void ShowAnalysisSilences(uint16_t id, bool middle);
    void RefreshClipTypes(uint16_t id);
    void ShowAnalysisBeats(uint16_t id);
    void ShowAnalysisKey(uint16_t id);
    void CloseStartScreen();
    void OpenStartScreenRecentFile();
    void UpdateStartScreenCheckBox();
    // The inverted left/right notice when the id's analysis found it in a
    // file of the window.
    void CheckInvertedChannels(KRFileWindow* window, uint16_t id);
    // The DC-offset notice of the file loader comes with it.
    // Shows or withdraws "This file seems to contain DC offset" for the window.
    virtual void ShowDcOffsetNotice(KRFileWindow* window);
    // Transcript and tool-window events: state.
    std::unique_ptr<KRTranscriptDlg> transcriptDialog;
    // The transcript dialog's view refreshed when it shows the window
    // (editing/transcript_editor_host.cpp).
    void NotifyTranscriptEditor(KRFileWindow* window) override;
    // The transcript dialog lets go of a window that is closing.
    void ForgetTranscriptWindow(KRFileWindow* window);

    // Paste and quick transport commands: state. Where the last Play Again
    // started (-1 none yet).
    LSoundTime playAgainPosition = -1;

    // Fade commands and fade prompts (app/mainwindow/commands/fade_commands.cpp).
    // The frame's fades: without a usable selection they ask for a length
    // first; true when the fade was applied.
    bool FrameFadeIn(const char* title);
    bool FrameFadeOut();
    bool FrameFadeInAndTrim();
    bool FrameFadeOutAndTrim();
    // True at once with a usable selection; else the length prompt selects.
    bool PromptFadeLengthIfNoSelection(uint32_t mode, const char* title);
    // Fades the window's selection under a progress window titled by the
    // direction; 0 done, else the operation's answer.
    int RunFadeOperation(KRFileWindow* window, bool fadeIn);
    // The fade as one undo step "Fade In" or "Fade Out", with feature 16384,
    // the usage counter and the recent effect when it was applied.
    bool ApplyFadeAsUndoStep(KRFileWindow* window, bool fadeIn);
    // Deletes [0, start) after a fade in, as the undo step "Fade In and Trim",
    // leaving [0, length) selected.
    void TrimBeforeFadeIn(KRFileWindow* window, LSoundTime start, LSoundTime length);
    void FadeInCommand();
    void FadeOutCommand();
    void FadeInAndTrimCommand();
    void FadeOutAndTrimCommand();
    void FadeAutoCommand();
    // The duration dialog's selection for a kind; false when it was dismissed
    // or the duration is 0.
    bool SelectFadeDuration(KRFileWindow* window, int32_t kind, int64_t* startFrame, int64_t* durationFrames);
    // Fade In Clip Start (4070) or Fade Out Clip End (4071) of the active
    // file for a typed duration, one undo step "Fade In" or "Fade Out".
    bool FadeClipEdge(bool fadeIn);
    // The tip of a fade that needs a selection, while shown; timer 15 hides it.
    static constexpr const char* kFadeSelectionTip =
        "Make a selection on the waveform to use Fade In & Out Selection";
    static constexpr uint32_t kFadeSelectionTipTimer = 15;
    static constexpr uint32_t kFadeSelectionTipMs = 5000;
    std::string fadeSelectionTip;
    void HideFadeSelectionTip();

private:
    // The window the dialogs and the message bar belong to, the editor frame
    // the edits and undo steps go through, the rest of the main window.
    LMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogToolEventsHost& host_;
    MainDialogDocuments& documents_;
    Neighbours facets_;
    MainDialogRegionOverlays* overlays_;
};
