#pragma once

// The main window's guide progress and hints (main_dialog_guide_progress.cpp,
// main_dialog_guide_hints.cpp): guide events 410-431, the running guide's
// end and restart, and the callouts and bubbles that show a step.

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/guide/guide_facet_host.h"
#include "app/mainwindow/guide/guide_running.h"
#include "app/mainwindow/guide/guide_step_hints.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <string>
#include <vector>

class MainDialogAssistantBarOwner;
class MainDialogClipboardFacet;
class MainDialogCreationFacet;
class MainDialogEventsFacet;
class MainDialogFrameFacet;
class MainDialogRecordFacet;
class MainDialogRefreshFacet;
class MainDialogRegionsFacet;
class MainDialogSaveFacet;
class MainDialogToolWindows;

class MainDialogGuideFacet : public MainDialogGuideStepHints, public MainDialogGuideRunning
{
public:
    // What the guide reaches beside the host: the bar and the actions it
    // counts, whether the bar is attached, the player's callouts, the level
    // meter and the effect chain window.
    struct Neighbours
    {
        MainDialogAssistantBarOwner& assistantBar;
        MainDialogFrameFacet& frame;
        MainDialogCreationFacet& creation;
        MainDialogRecordFacet& record;
        MainDialogRefreshFacet& refresh;
        MainDialogSaveFacet& save; // the step actions' Open and Save As
        MainDialogToolWindows& toolWindows;
        MainDialogClipboardFacet& clipboard; // the guide's Delete step
        MainDialogRegionsFacet& regions;     // Stop before a restart
        // Evaluates the running guide through its event (only referred to here).
        MainDialogEventsFacet& events;
    };
    MainDialogGuideFacet(LWindow& window, MainDialogGuideHost& host, MainDialogDocuments& documents,
                         Neighbours neighbours);

    // 410-431; false for other codes.
    bool OnGuideEvent(int32_t code, int64_t p1, int64_t p2);
    static bool HandlesGuideEvent(int32_t code);
    // The delete guide's step actions: open, play, save as, delete.
    void RunGuideStepAction(int32_t guide, int32_t step);
    // Stops the transport, forgets the guide's actions and once-flags and
    // evaluates it again from its start.
    void RestartGuide();
    void ShowGuideStepHint(int32_t guide, int32_t step, bool automatic) override;
    // Who the guide events and evaluations ask for a step's hint (null: this).
    void SetStepHints(MainDialogGuideStepHints* hints) { stepHints_ = hints ? hints : this; }
    // Stops the running guide, forgets its actions and flags, hides the bar.
    void EndGuide();
    // Evaluates the shown guide again (through its event) and scrolls the bar
    // to a new step; without a file the noted actions and once-flags go first.
    void RefreshAssistantBar();
    // The running guided tutorial's step, 0 when none runs.
    int32_t GuideStep();
    // A step runs, or the assistant bar runs its guide.
    bool IsGuideRunning() override;
    // The hint of the step itself, past the gates.
    void ShowGuideHint(int32_t guide, int32_t step, bool automatic);
    // The play guide's step hints.
    void ShowPlayGuideHint(int32_t step);
    // The check-levels bubble at the level meter's -3 dB mark.
    void ShowLevelsHint();
    // A bubble on a control of the effect chain window, when it shows one.
    void ShowEffectChainHint(int32_t control, const char* text);
    // The active audio file: [0, ms] selected; the selection cleared and the
    // cursor at ms; a bubble at the cursor (mode 0 first moves the cursor to
    // the middle of the file) or at the selection's edge.
    void SelectFirstMilliseconds(int64_t ms);
    void PlaceCursorAtTime(int64_t ms);
    void PointHintAtCursor(const char* text, int32_t mode);
    void ShowSelectionEdgeBubble(const char* text);
    // The main window's, the player callout's or the guide's bubble shows.
    bool IsGuideBubbleShown();
    bool IsMainWindowMiniaturized();

    BubbleTip guideTip;
    // With the variant "QT0d", automatic hints are not shown again.
    bool guideHintsAutoSuppressed = false;
    std::vector<std::string> guideBubbles; // "where|text" of the bubbles asked for

private:
    LWindow& window_;
    MainDialogGuideHost& host_;
    MainDialogDocuments& documents_;
    Neighbours facets_;
    MainDialogGuideStepHints* stepHints_ = this;
};

// Guide hints: the tab of a tool-bar callout whose tab is b with the fft
// variant, else b - 1 and one more with the record variant; the tab that is
// 7 with the fft variant and 6 without.
int GuideToolbarTab(int base, bool fft, bool record);
int GuideWideToolbarTab(bool fft);
// Pixels right of the level meter's origin to its -3 dB mark over w pixels
// from floorDb to topDb: w beyond the top, 0 without a range.
int LevelsHintOffset(int width, int floorDb, int topDb);
// The fade guide's selection at the end: min(10 s, a quarter of the file).
LSoundTime FadeHintLength(LSoundTime length, int32_t rate);
// Tests: forgets the last guide hint shown.
void ResetGuideHintPairForTesting();
