// Navigate Speech (7011) and the speech-analysis overlay (7016): at most one
// Navigate Speech window, for the active file window, and never together
// with the overlay; the window's edits reach the file window through the
// main window's events.

#include "app/mainwindow/speech/main_dialog_speech_facet.h"

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/speech/shown_speech_dialogs.h"
#include "editor/commands/editor_frame.h"
#include "toolkit/window/frames/main_window.h"

#include "app/mainwindow/speech/speech_to_text_dlg.h"
#include "audio/analysis/speech_engines.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/speech_overlay.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/delete_list_item.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>


// The menu commands and the Navigate Speech window's own events meet in OnSpeechNavigatorCommand,
// which opens or focuses the window for 7011 and closes it before it deals with the overlay for
// 7016. The window object is owned by the events facet's slot and counts as open only while it has
// a view, so the methods here test both. SetSpeechAnalysisShown writes the overlay's state to the
// settings, the menu and the open file windows. Events from the dialog arrive through
// OnSpeechWindowEvent, and edits of the selection are limited to the sound's length there.
KRFileWindow* MainDialogSpeechFacet::SpeechTarget()
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    return window && !window->closing && window->Document() ? window : nullptr;
}

KRSpeechToTextDlg* MainDialogSpeechFacet::SpeechNavigator()
{
    // The slot is typed for windows in general, so the cast gives null both for an empty slot and
    // for a window of another type.
    return dynamic_cast<KRSpeechToTextDlg*>(events_.speechWindow.get());
}

bool MainDialogSpeechFacet::IsSpeechNavigationOpen()
{
    KRSpeechToTextDlg* dlg = SpeechNavigator();
    return dlg && dlg->view;
}

bool MainDialogRefreshFacet::IsSpeechNavigationOpen()
{
    return facets_.speech.IsSpeechNavigationOpen();
}

bool MainDialogRefreshFacet::IsSpeechAnalysisShown()
{
    // The leading :: reaches the free function; without it the method would call itself without
    // end.
    return ::IsSpeechAnalysisShown();
}

bool MainDialogSpeechFacet::IsSpeechVoiceOverlayOn()
{
    return ::IsSpeechVoiceOverlayOn();
}

// True only with at least two shown phrases, at least one of which has words: two phrases with
// words in one of them are enough, a single phrase with words is not. An empty sound, a missing
// overlay or a set speechFound rules it out beforehand.
bool MainDialogRefreshFacet::SpeechPhrasesSuggestVoice(KRFileWindow* window)
{
    if (!window || !window->Document() || window->Document()->sound.GetLength() == 0 || !IsSpeechVoiceOverlayOn())
        return false;
    const SpeechOverlay* overlay = window->mainView.speech.get();
    if (!overlay || window->mainView.speechFound)
        return false;
    int phrases = 0;
    bool words = false;
    for (const TranscriptSegment* segment = overlay->shown; segment; segment = segment->next) {
        ++phrases;
        words = words || segment->words.first;
    }
    return phrases >= 2 && words;
}

void MainDialogSpeechFacet::RefreshSpeechPanel(KRFileWindow* window)
{
    // A null or closing window ends up as a null overlay, so callers may pass the active window
    // without testing it.
    SpeechOverlay* overlay = window && !window->closing ? window->mainView.speech.get() : nullptr;
    if (!overlay)
        return;
    // A run still going keeps its result; StartAnalysis leaves it be.
    overlay->StartAnalysis();
    window->mainView.Redraw();
}

void MainDialogSpeechFacet::RefreshSpeechPhrases()
{
    RefreshSpeechPanel(frame_.EditorDocuments().GetActiveFileWindow());
}

void MainDialogSpeechFacet::ShowSpeechNavigator()
{
    OnSpeechNavigatorCommand(7011, false);
}

void MainDialogSpeechFacet::CloseSpeechNavigator()
{
    if (KRSpeechToTextDlg* dlg = SpeechNavigator()) {
        // Stop comes before the pane is closed, since closing waits for the worker to end.
        dlg->Stop();
        // The pane and its frame go; the pane's end waits for the worker.
        if (dlg->view && dlg->frame)
            window_.CloseMDIChild(dlg->view.get());
    }
    // Once the view is gone, the object goes to the deferred deletion list instead of being
    // deleted here: this method can be reached from the dialog's own event, by way of 7016. The
    // move empties the slot, so a new dialog can take it.
    if (events_.speechWindow && !events_.speechWindow->view) {
        events_.layoutRefreshPending = true;
        save_.DeferDeletion(new LWindowDeleteChildSafeListItem<LWindow>(std::move(events_.speechWindow)));
    }
    events_.CloseToolWindow(events_.speechWindow);
}

void MainDialogSpeechFacet::ToggleSpeechAnalysis(bool)
{
    // With extra false, an overlay that is already shown stays on and gets the tip or the notice;
    // one that is hidden is turned on.
    OnSpeechNavigatorCommand(7016, false);
}

void MainDialogSpeechFacet::OnSpeechNavigatorCommand(int commandId, bool extra)
{
    if (commandId == 7011) {
        KRFileWindow* target = creation_.RequireOpenFile(true, 7011) ? SpeechTarget() : nullptr;
        if (target) {
            // A missing component shows later as a failed recognition.
            Dialogs().DownloadSpeechComponentsWithProgress();
            // The active window is asked for again because it may have changed or begun closing
            // during the download; null then opens nothing.
            target = SpeechTarget();
        }
        if (target) {
            KRSpeechToTextDlg* dlg = SpeechNavigator();
            // A dialog already on this window is brought forward with its contents kept. One for
            // another window is closed and replaced, which keeps the number at one.
            if (dlg && dlg->view && dlg->ShownFileWindow() == target) {
                if (dlg->frame && dlg->frame->nsWindow)
                    dlg->frame->nsWindow->MakeKeyAndOrderFront();
                if (platform::Window* native = dlg->view->GetWindow())
                    native->MakeFirstResponder(dlg->view.get());
            } else {
                if (dlg)
                    CloseSpeechNavigator();
                auto made = std::make_unique<KRSpeechToTextDlg>(target, &target->Document()->sound);
                // The plain pointer is taken before ownership moves to the slot, and the slot is
                // filled before CreateFrame, so SpeechNavigator() already finds the dialog while
                // its frame is being made.
                dlg = made.get();
                dlg->runSettingsDialog = runSpeechSettingsDialog;
                events_.speechWindow = std::move(made);
                char title[600];
                std::snprintf(title, sizeof title, "%s - Navigate Speech", GetFileNamePart(target->Document()->Path()));
                // The size follows the font: characters of 7 by 16 pixels give a frame of 700 by
                // 572.
                dlg->CreateFrame(window_.view.get(), int(std::lround(100 * window_.charWidthPixels)),
                                 int(std::lround(35.77 * window_.charHeightPixels)), title);
                if (dlg->frame)
                    dlg->frame->CenterOnOwner();
                frame_.EditorViews().UpdateFileDependentViews(false);
                IncrementUsageCounter("SpchToTxt");
            }
        }
        // The window and the overlay are never shown together.
        if (::IsSpeechAnalysisShown())
            SetSpeechAnalysisShown(false);
        return;
    }
    if (commandId != 7016)
        return;
    // Closing first keeps the window and the overlay from being shown together, whichever way the
    // overlay then goes.
    CloseSpeechNavigator();
    if (::IsSpeechAnalysisShown() && !extra) {
        if (!creation_.HasActiveAudioFile()) {
            frameFacet_.ShowMessageBarNotice("No audio detected.", nullptr, 0, 2);
            return;
        }
        if (KRFileWindow* window = SpeechTarget()) {
            int w = 0, h = 0;
            window->GetSize(&w, &h);
            // The tip sits 16 character widths in, but no further than the window's width: at 7
            // pixels that is 112, or 90 in a window 90 wide. The point is then turned into screen
            // coordinates, which the tip is placed by.
            const int x = std::min(int(std::lround(16 * window_.charWidthPixels)), w);
            const int y = h - int(std::lround(5 * window_.charHeightPixels));
            int sx = 0, sy = 0;
            window->ClientToScreen(x, y, &sx, &sy);
            LWindow::ShowBubbleTipAt(window, "Speech phrases are shown here", sx, sy);
        }
        return;
    }
    SetSpeechAnalysisShown(!::IsSpeechAnalysisShown());
}

void MainDialogSpeechFacet::SetSpeechAnalysisShown(bool shown)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "SpeechAnalysis", shown ? "1" : "0");
    window_.CheckMenuItem(7016, shown);
    // The list stays locked until the unlock after the loop, so a return added inside the loop
    // would leave it locked. Closing windows are passed over.
    for (KRTabbedFileWindow* container : frame_.EditorDocuments().LockFileWindowList())
        for (const auto& w : container->windows)
            if (w && !w->closing) {
                w->mainView.speechAnalysisShown = shown ? 1 : 0;
                w->mainView.Redraw();
            }
    frame_.EditorDocuments().UnlockFileWindowList();
}

void MainDialogSpeechFacet::RestartSpeechNavigator(bool showInWave)
{
    KRFileWindow* target = SpeechTarget();
    KRSpeechToTextDlg* dlg = SpeechNavigator();
    // A dialog that shows some other file is left as it is, so callers that edit a window activate
    // it first.
    if (target && dlg && dlg->view && dlg->ShownFileWindow() == target)
        dlg->StartRecognition(showInWave);
}

bool MainDialogSpeechFacet::SpeechWindowKey(LKey key)
{
    KRSpeechToTextDlg* dlg = SpeechNavigator();
    return dlg && dlg->view && dlg->OnKeyDown(key);
}

void MainDialogSpeechFacet::RedrawActiveFileIfPending()
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!window || !window->speechRedrawPending)
        return;
    // Cleared before the redraw, so a request that comes in while drawing is kept for the next
    // call.
    window->speechRedrawPending = false;
    if (window->mainView.view)
        window->mainView.Redraw();
}

void MainDialogSpeechFacet::ApplySpeechSelection(int64_t start, int64_t end)
{
    KRSpeechToTextDlg* dlg = SpeechNavigator();
    KRFileWindow* window = dlg ? dlg->ShownFileWindow() : nullptr;
    if (!window || window->closing || !IsUsableFileWindow(window))
        return;
    const LSoundTime length = window->Document()->sound.GetLength();
    // The start is limited to the sound and the end to what lies from the start on, so reversed
    // input gives an empty selection. In a sound of 48000 frames, 3000 to 1000 becomes 3000 to
    // 3000, and 50000 to 60000 becomes 48000 to 48000.
    const LSoundTime a = std::clamp<LSoundTime>(start, 0, length);
    const LSoundTime b = std::clamp<LSoundTime>(end, a, length);
    frame_.SetActiveSelection(window, a, b, a);
    IncrementUsageCounter("STTSelChan");
}

bool MainDialogSpeechFacet::OnSpeechWindowEvent(int32_t code, int64_t p1, int64_t p2)
{
    switch (code) {
    case kSttSelectMessage:
        ApplySpeechSelection(p1, p2);
        return true;
    case kSttInWaveMessage:
        // extra turns the overlay over without the tip. The command closes the dialog that sent
        // this event, which is why its deletion is deferred.
        OnSpeechNavigatorCommand(7016, true);
        return true;
    case kSttRemoveFillersMessage:
        RemoveFillerWordsCommand();
        return true;
    case kSttRedrawMessage:
        RedrawActiveFileIfPending();
        return true;
    case 814:
        RestartSpeechNavigator(false);
        return true;
    case 815:
        // The 7011 branch does not read extra, so this acts just as the menu command does.
        OnSpeechNavigatorCommand(7011, true);
        return true;
    default:
        return false;
    }
}
