// Guide hints: the callout or bubble that shows a guide's step, and the end
// of a guide.

#include "app/mainwindow/guide/main_dialog_guide_facet.h"

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/events/tool_windows.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/guide/assistant_bar_owner.h"
#include "app/mainwindow/transport/main_dialog_record_facet.h"

#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "editor/commands/clipboard/paste_mix.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"
#include "editor/furniture/assistant/assistant_bar.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/paint/meters/level_meter.h"
#include "toolkit/window/base/controls.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The last (guide, step) shown, for the whole process.
int32_t gLastHintGuide = 0, gLastHintStep = 0;

// A tip that has no window yet counts as not shown, so this can be asked before the first bubble
// was ever made.
bool TipShown(const BubbleTip& tip)
{
    const LCocoaTooltipImpl* window = GetTipWindow(&tip);
    return window && window->isShown();
}

// Looked up in the main window before the levels bubble is placed; without this control there is
// nothing to point at.
constexpr int32_t kLevelMeterControl = 11004;
constexpr int32_t kPlayButton = 111, kStopButton = 113, kRecordButton = 118;

// Used by the shared step 12005 and by both trim steps of guide 12260.
const char* const kPlaceCursorText = "You can place the cursor by clicking on the wave form.";
const char* const kBoundariesText =
    "You can adjust the boundaries of the selected region by clicking and dragging the left and right edges.";

// Reads the two theme variants at each call and leaves the arithmetic to GuideToolbarTab, which
// takes them as plain arguments and so can be checked without them.
int StarTab(int base)
{
    return GuideToolbarTab(base, IsFftThemeVariantOn(), IsRecordThemeVariantOn());
}

int WideTab()
{
    return GuideWideToolbarTab(IsFftThemeVariantOn());
}

} // namespace

int GuideToolbarTab(int base, bool fft, bool record)
{
    // The record variant counts only without the fft variant. Base 3 gives 3 with fft; without it
    // 2, or 3 again when record is on.
    return fft ? base : base - 1 + (record ? 1 : 0);
}

int GuideWideToolbarTab(bool fft)
{
    return fft ? 7 : 6;
}

int LevelsHintOffset(int width, int floorDb, int topDb)
{
    // An empty range would divide by zero below, so the mark falls on the meter's origin.
    if (floorDb == topDb)
        return 0;
    // Distances in dB from the floor: a range of -60 to 0 gives over 57 and span 60, so 300 pixels
    // put the mark at 285. With the top at -6 the span is 54, less than 57, and the full width is
    // returned.
    const int over = -3 - floorDb, span = topDb - floorDb;
    if (over > span)
        return width;
    return int(double(width) * over / span);
}

LSoundTime FadeHintLength(LSoundTime length, int32_t rate)
{
    // At 44100 Hz a 60 s file gets the full 10 s (441000 frames), since its quarter is 15 s; a 20
    // s file gets 5 s. The result is therefore never more than a quarter of the file, which the
    // fade step relies on.
    return std::min<LSoundTime>(FramesFromMs(10000, rate), length / 4);
}

bool MainDialogGuideFacet::IsGuideBubbleShown()
{
    // Three separate tips can carry a hint: the window's own, the player callout's and the one
    // used on the effect chain window. The repeat check in ShowGuideStepHint has to ask about all
    // of them.
    return TipShown(window_.bubbleTip) || TipShown(facets_.record.playerCalloutTip) || TipShown(guideTip);
}

bool MainDialogGuideFacet::IsMainWindowMiniaturized()
{
    // Linux reports no occlusion: only an iconified window hides the hints.
    platform::Window* window = window_.view ? window_.view->GetWindow() : nullptr;
    // A window without a view or platform window counts as not miniaturized, so it does not hold
    // hints back here.
    return window && window->IsMiniaturized();
}

// The gates before a hint: the bar must run this very guide, automatic hints must not be
// suppressed, the window must not be iconified, and the same hint must not already be up. Only
// then is the pair noted and the hint handed to ShowGuideHint.
void MainDialogGuideFacet::ShowGuideStepHint(int32_t guide, int32_t step, bool automatic)
{
    // Asks only for a bar that exists, since a mere hint request must not create one. A late
    // request for a guide that has since been replaced fails the id comparison and is dropped.
    LAssistantBar* assistantBar = facets_.assistantBar.AssistantBarIfMade();
    if (!assistantBar || !assistantBar->guideRunning ||
        int32_t(assistantBar->assistant.Task().guideId) != guide)
        return;
    // The once-flag silences automatic hints under any variant, the member only together with
    // "QT0d". A hint that was asked for explicitly passes both.
    if (automatic && ((IsFeatureVariantOn("QT0d") && guideHintsAutoSuppressed) ||
                      assistantBar->OnceFlag(kGuideHintsSuppressed)))
        return;
    if (IsMainWindowMiniaturized())
        return;
    // Repeated evaluations of the same step would otherwise put the same bubble up again and
    // again. Once no bubble shows, the same pair is let through again.
    if (guide == gLastHintGuide && step == gLastHintStep && IsGuideBubbleShown())
        return;
    // Noted only after every gate has passed, so a hint that was held back does not count as shown
    // and can still appear later.
    gLastHintGuide = guide;
    gLastHintStep = step;
    ShowGuideHint(guide, step, automatic);
}

// Shared steps are settled first and return, so a guide cannot give them a meaning of its own; the
// rest depends on guide and step together. Callers need a running guide: the recording steps 12173
// and 12174 use the assistant bar without a null test, which the gates in ShowGuideStepHint have
// already made.
void MainDialogGuideFacet::ShowGuideHint(int32_t guide, int32_t step, bool automatic)
{
    // The steps every guide shares.
    switch (step) {
    case 12001:
        host_.ShowToolbarButtonCallout(1002, 1, "Click here to open the file you would like to work on.");
        return;
    case 12002:
        // Takes down the window's own bubble first, so that an earlier cursor or selection hint
        // does not stay up beside the callout on Play.
        LWindow::HideBubbleTip(&window_, &window_.bubbleTip);
        facets_.record.ShowPlayerButtonCallout(kPlayButton, "Test Your Work",
                                      "Click here to play the audio to hear the results of the operation");
        return;
    case 12003:
    // These two steps have no hint; returning here also keeps them out of the guide switch.
    case 12004:
        return;
    case 12005:
        // Mode 0 moves the cursor to the middle of the file before pointing at it.
        PointHintAtCursor(kPlaceCursorText, 0);
        return;
    case 12006:
        host_.ShowToolbarButtonCallout(2004, 1, "Click here to copy the selected region.");
        return;
    case 12007:
        host_.ShowToolbarButtonCallout(2005, 1,
                                       "Click here to paste any copied audio at the current cursor position");
        return;
    default:
        break;
    }

    LAssistantBar* assistantBar = facets_.assistantBar.AssistantBarIfMade();
    // Window and document are set together or are both null, so the cases below that test d may
    // use window as well.
    KRFileWindow* window = documents_.HasActiveAudioFile() ? documents_.GetActiveFileWindow() : nullptr;
    KREditDocument* d = window ? window->Document() : nullptr;
    switch (guide) {
    case 12101:
        if (step == 12102 && d) {
            const char* text = "You can adjust the selected region by clicking and dragging the edges";
            if (d->IsSelectionValid()) {
                ShowSelectionEdgeBubble(text);
            } else {
                // A cursor at either end would put the bubble on the edge of the wave, so it moves
                // to the middle: a 10 s file gives 10000 ms / 2, or 5 s. A cursor the user has
                // placed inside the file stays.
                if (d->cursor == 0 || d->cursor == window->Length())
                    PlaceCursorAtTime(MsFromFrames(window->Length(), d->sound.GetRate()) / 2);
                PointHintAtCursor(text, 4);
            }
        } else if (step == 12103)
            host_.ShowToolbarButtonCallout(2010, StarTab(3),
                                           "Click here to remove the audio you have selected.");
        return;
    case 12110:
    case 12113:
        if (step == 12111)
            host_.ShowToolbarButtonCallout(
                2130, StarTab(3),
                "Click here and select the file you would like to join to the current file.");
        return;
    case 12120:
    case 12123:
        if (step == 12121)
            host_.ShowToolbarButtonCallout(2108, StarTab(3), "Click here to split your file.");
        return;
    case 12130:
        ShowPlayGuideHint(step);
        return;
    case 12140:
        if (step == 12141) {
            // Replaces whatever was selected, so the bubble has an edge to point at; a file
            // shorter than 5 s is selected whole.
            SelectFirstMilliseconds(5000);
            ShowSelectionEdgeBubble(kBoundariesText);
        } else if (step == 12142) {
            PlaceCursorAtTime(2000);
            // Mode 4 leaves the cursor at the 2 s just set, where mode 0 would move it to the
            // middle of the file.
            PointHintAtCursor(
                "Place the cursor at the point where you would like to insert the audio currently "
                "copied to the clipboard.",
                4);
        }
        return;
    case 12150:
        if (step == 12151) {
            SelectFirstMilliseconds(10000);
            ShowSelectionEdgeBubble(kBoundariesText);
        } else if (step == 12152)
            host_.ShowToolbarButtonCallout(
                7012, WideTab(),
                "Click here to run a wizard to guide you through the process of creating your ring tone.");
        return;
    case 12170:
    case 12175:
        if (step == 12171)
            facets_.record.ShowPlayerButtonCallout(
                kRecordButton, "Press Record",
                "Click the Record button to start recording audio from your microphone.");
        else if (step == 12173) {
            // Shown automatically once, but again whenever it is asked for. The flag is set in
            // both cases, so an explicit request also uses up the automatic one.
            if (automatic && assistantBar->OnceFlag(kGuideLevelsHintShown))
                return;
            assistantBar->assistant.Task().actions.flags[kGuideLevelsHintShown] = true;
            ShowLevelsHint();
        } else if (step == 12174) {
            // Unlike the levels hint, this one is not repeated on request either while its flag
            // stands.
            if (assistantBar->OnceFlag(kGuideStopHintShown))
                return;
            assistantBar->assistant.Task().actions.flags[kGuideStopHintShown] = true;
            facets_.record.ShowPlayerButtonCallout(kStopButton, "Stop Recording",
                                          "Click the Stop button to finish your recording.");
        }
        return;
    case 12180:
        if (step == 12181 && d) {
            // The end of the file, shown with as much before it.
            const LSoundTime length = window->Length();
            const LSoundTime span = FadeHintLength(length, d->sound.GetRate());
            // A 40 s file gets 30 to 40 s selected and 20 to 40 s visible; a 20 s file gets 15 to
            // 20 s and 10 to 20 s. Selection and visible range must be set before the bubble,
            // which takes its column from both.
            window->SetSelection(SelectionRange{length - span, length}, kSourceOther);
            window->SetVisibleRange(std::max<LSoundTime>(0, length - 2 * span), length, kSourceOther, true);
            ShowSelectionEdgeBubble(
                "You can adjust the length of the fade by dragging the edges of the selected region.");
        } else if (step == 12182)
            host_.ShowToolbarButtonCallout(4052, StarTab(4),
                                           "Click here to apply a fade to the selected region of audio.");
        return;
    case 12190:
        if (step == 12191)
            host_.ShowToolbarButtonCallout(
                2113, StarTab(5), "Click here to apply a change in the speed of the selected audio.");
        return;
    case 12200:
        if (step == 12201)
            host_.ShowToolbarButtonCallout(4003, StarTab(4),
                                           "Click here to apply an equalizer to the selected audio.");
        return;
    case 12210:
        if (step == 12211)
            host_.ShowToolbarButtonCallout(
                1018, StarTab(3),
                "Click here to add or edit metadata (tag) information on the currently selected file.");
        return;
    case 12220:
        if (step == 12221)
            host_.ShowToolbarButtonCallout(
                2040, StarTab(3), "Click here and select the file you want to mix with the current file");
        return;
    case 12230:
        if (step == 12231)
            host_.ShowToolbarButtonCallout(4029, WideTab(), "Click here to reduce vocals of an audio file");
        return;
    case 12240:
        if (step == 12241)
            host_.ShowToolbarButtonCallout(2114, StarTab(3), "Click Cleanup and open Noise Removal Wizard");
        else if (step == 12242 || step == 12243)
            host_.ShowToolbarButtonCallout(4046, StarTab(3), "Open the Noise removal wizard");
        return;
    case 12250:
        if (step == 12251)
            host_.ShowToolbarButtonCallout(4028, StarTab(5), "Open the Effect Chain Dialog");
        else if (step == 12253)
            ShowEffectChainHint(
                100, "Select an effect from the list on the left, then click \"Add Effect\". Repeat "
                     "this step to add multiple effects as needed.");
        else if (step == 12255)
            ShowEffectChainHint(121, "Click \"Play with Effects...\" to preview your audio with all the "
                                     "selected effects applied.");
        else if (step == 12256)
            ShowEffectChainHint(122,
                                "Click \"Apply Effects...\" to apply all selected effects to your audio.");
        return;
    case 12260:
        if ((step == 12261 || step == 12263) && d)
            PointHintAtCursor(kPlaceCursorText, d->cursor != 0 && d->cursor != window->Length() ? 4 : 0);
        else if (step == 12262)
            host_.ShowToolbarButtonCallout(2107, StarTab(3), "Click here, then select Trim Start.");
        else if (step == 12264)
            host_.ShowToolbarButtonCallout(2107, StarTab(3), "Click here, then select Trim End.");
        return;
    case 12270:
        if (step == 12271)
            host_.ShowToolbarButtonCallout(
                4053, StarTab(5), "Click the \"Basic\" Effects button and select \"Reduce Reverb\".");
        return;
    default:
        return;
    }
}

void MainDialogGuideFacet::ShowPlayGuideHint(int32_t step)
{
    // The play guide's own handler; its first step points at Play.
    if (step == 12130)
        facets_.record.ShowPlayerButtonCallout(kPlayButton, "Play Your File",
                                      "Click the Play button to start playing back the selected audio file.");
}

void MainDialogGuideFacet::ShowLevelsHint()
{
    const char* title = "Check Levels";
    const char* text =
        "This is called a dB meter and displays the volume of your recording. The loudest parts of "
        "the recording should reach between -3dB and -1dB.";
    // Noted before the meter is looked for, so the request is on record even when no bubble can be
    // placed.
    guideBubbles.push_back(std::string("meter|") + title + "|" + text);
    LDBDisplayHorizontal* levelMeter = facets_.refresh.levelMeter.get();
    if (!levelMeter || !levelMeter->view || !window_.view ||
        !LControl::Find(window_.view.get(), kLevelMeterControl))
        return;
    // At the meter's -3 dB mark.
    const int w = levelMeter->width - 12 - levelMeter->leftMargin - levelMeter->rightMargin;
    int x = 0, y = 0;
    window_.GetViewScreenPosition(levelMeter->view.get(), &x, &y);
    // With 310 usable pixels and a range of -60 to 0 the bubble goes 294 pixels right of the
    // view's origin, 294.5 cut to a whole number.
    x += LevelsHintOffset(w, levelMeter->rangeLow.value, levelMeter->rangeHigh.value);
    LWindow::ShowBubbleTipAt(&window_, (std::string(title) + "\n" + text).c_str(), x, y);
}

// The bubble belongs to the chain window but uses the guide's own tip, so EndGuide can hide it. In
// contrast to the other hints it is noted only when window and control exist.
void MainDialogGuideFacet::ShowEffectChainHint(int32_t control, const char* text)
{
    LWindow* chain = facets_.toolWindows.EffectChainWindow();
    if (!chain || !chain->view || !LControl::Find(chain->view.get(), control))
        return;
    guideBubbles.push_back("chain " + std::to_string(control) + "|" + text);
    LWindow::ShowControlBubbleTip(chain, &guideTip, control, text);
}

void MainDialogGuideFacet::SelectFirstMilliseconds(int64_t ms)
{
    if (!documents_.HasActiveAudioFile())
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    // At 44100 Hz 5000 ms are 220500 frames; the file's length is the upper limit, so the
    // selection never runs past the end.
    const LSoundTime end =
        std::min<LSoundTime>(FramesFromMs(ms, window->Document()->sound.GetRate()), window->Length());
    window->SetSelection(SelectionRange{0, end}, kSourceOther);
}

void MainDialogGuideFacet::PlaceCursorAtTime(int64_t ms)
{
    if (!documents_.HasActiveAudioFile())
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    // The empty range drops the old selection first, leaving a bare cursor for the hint to point
    // at.
    window->SetSelection(SelectionRange{}, kSourceOther);
    window->MoveCursor(
        std::min<LSoundTime>(FramesFromMs(ms, window->Document()->sound.GetRate()), window->Length()));
}

void MainDialogGuideFacet::PointHintAtCursor(const char* text, int32_t mode)
{
    if (!documents_.HasActiveAudioFile())
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    // This happens before the view is tested, so the cursor moves even when no bubble can follow.
    // Any mode other than 0 leaves it in place.
    if (mode == 0)
        window->MoveCursor(window->Length() / 2);
    guideBubbles.push_back("cursor " + std::to_string(mode) + "|" + text);
    const KRWaveformView& wave = window->mainView;
    if (!wave.view)
        return;
    int x = 0, y = 0;
    window_.GetViewScreenPosition(wave.view.get(), &x, &y);
    // The view's screen origin plus the cursor's column, halfway down the wave. The column is read
    // after the move above, so the bubble lands on the new position.
    LWindow::ShowBubbleTipAt(&window_, text, x + wave.SampleToColumn(window->Document()->cursor),
                             y + wave.height / 2);
}

void MainDialogGuideFacet::ShowSelectionEdgeBubble(const char* text)
{
    if (!documents_.HasActiveAudioFile())
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    guideBubbles.push_back(std::string("selection|") + text);
    const KRWaveformView& wave = window->mainView;
    if (!wave.view)
        return;
    const KREditDocument& d = *window->Document();
    int x = 0, y = 0;
    window_.GetViewScreenPosition(wave.view.get(), &x, &y);
    // The smaller end is the left edge whichever way round the selection is stored. An edge
    // scrolled out of view is held to the nearest column: in a view 800 wide, -50 becomes 0 and
    // 900 becomes 799. The inner max keeps the upper bound at 0 for a view of no width, since
    // std::clamp requires bounds in order.
    const int column = std::clamp(wave.SampleToColumn(std::min(d.selectionStart, d.selectionEnd)), 0,
                                  std::max(wave.width - 1, 0));
    LWindow::ShowBubbleTipAt(&window_, text, x + column, y + wave.height / 2);
}

// Works without a bar too: the noted actions, the attached flag, the bubbles and the layout are
// handled in either case, and no bar is created just to be closed.
void MainDialogGuideFacet::EndGuide()
{
    facets_.frame.assistantActions.ForgetAll();
    if (LAssistantBar* assistantBar = facets_.assistantBar.AssistantBarIfMade()) {
        assistantBar->guideRunning = false;
        assistantBar->ClearOnceFlags();
        assistantBar->FinishSteps();
        assistantBar->shown = false;
        assistantBar->ClearPanels();
        // The bar sits inside a scroll view, which has to be hidden as well or its empty area
        // would remain.
        if (platform::View* outer = assistantBar->OuterView())
            outer->SetHidden(true);
    }
    // Commands stop noting what the user does once no guide is attached.
    facets_.creation.assistantBarAttached = false;
    LWindow::HideBubbleTip(&window_, &window_.bubbleTip);
    LWindow::HideBubbleTip(&window_, &guideTip);
    // Comes last, so the layout is worked out with the bar already marked as not shown and its
    // outer view hidden.
    facets_.assistantBar.RelayoutForAssistant();
}

void ResetGuideHintPairForTesting()
{
    // No guide or step handled here is 0, so the next hint cannot be taken for a repeat.
    gLastHintGuide = gLastHintStep = 0;
}
