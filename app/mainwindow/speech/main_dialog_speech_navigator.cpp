// Navigate Speech (7011) and the speech-analysis overlay (7016): at most one
// Navigate Speech window, for the active file window, and never together
// with the overlay; the window's edits reach the file window through the
// main window's events.

#include "app/mainwindow/main_dialog.h"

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

namespace {

// "Speech Analysis" with image 325 while the speech components download.
class SpeechComponentsProgress : public LTaskWorker
{
public:
    explicit SpeechComponentsProgress(LWindow* owner) : LTaskWorker(owner, "Speech Analysis", 325) {}
    void Run() override
    {
        SetStatusText("Preparing Speech Components", 0);
        SetStatusText("Please wait...", 1);
        result = DownloadSpeechComponents(this);
    }
    // A component that cannot be had is no question for the user: the
    // system engine stands in and the window's status line names it. No box
    // waits over the progress window for a Continue.
    void ShowMessage(const char*) override {}
    int result = 2;
};

// The active container's active window when it is there and not closing.
KRFileWindow* SpeechTarget(MainDialog& m)
{
    KRFileWindow* window = m.GetActiveFileWindow();
    return window && !window->closing && window->Document() ? window : nullptr;
}

} // namespace

KRSpeechToTextDlg* MainDialog::SpeechNavigator()
{
    return dynamic_cast<KRSpeechToTextDlg*>(eventsFacet.speechWindow.get());
}

bool MainDialog::IsSpeechNavigationOpen()
{
    KRSpeechToTextDlg* dlg = SpeechNavigator();
    return dlg && dlg->view;
}

bool MainDialogRefreshFacet::IsSpeechAnalysisShown()
{
    return ::IsSpeechAnalysisShown();
}

bool MainDialog::IsSpeechVoiceOverlayOn()
{
    return ::IsSpeechVoiceOverlayOn();
}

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

void MainDialog::RefreshSpeechPanel(KRFileWindow* window)
{
    SpeechOverlay* overlay = window && !window->closing ? window->mainView.speech.get() : nullptr;
    if (!overlay)
        return;
    // A run still going keeps its result; StartAnalysis leaves it be.
    overlay->StartAnalysis();
    window->mainView.Redraw();
}

void MainDialog::RefreshSpeechPhrases()
{
    RefreshSpeechPanel(GetActiveFileWindow());
}

int MainDialog::DownloadSpeechComponentsWithProgress()
{
    SpeechComponentsProgress progress(this);
    progress.RunWithProgress(view.get());
    return progress.result;
}

void MainDialog::ShowSpeechNavigator()
{
    OnSpeechNavigatorCommand(7011, false);
}

void MainDialog::CloseSpeechNavigator()
{
    if (KRSpeechToTextDlg* dlg = SpeechNavigator()) {
        dlg->Stop();
        // The pane and its frame go; the pane's end waits for the worker.
        if (dlg->view && dlg->frame)
            CloseMDIChild(dlg->view.get());
    }
    if (eventsFacet.speechWindow && !eventsFacet.speechWindow->view) {
        eventsFacet.layoutRefreshPending = true;
        DeferDeletion(new LWindowDeleteChildSafeListItem<LWindow>(std::move(eventsFacet.speechWindow)));
    }
    eventsFacet.CloseToolWindow(eventsFacet.speechWindow);
}

void MainDialog::ToggleSpeechAnalysis(bool)
{
    OnSpeechNavigatorCommand(7016, false);
}

void MainDialog::OnSpeechNavigatorCommand(int commandId, bool extra)
{
    if (commandId == 7011) {
        KRFileWindow* target = creationFacet.RequireOpenFile(true, 7011) ? SpeechTarget(*this) : nullptr;
        if (target) {
            // A missing component shows later as a failed recognition.
            DownloadSpeechComponentsWithProgress();
            target = SpeechTarget(*this);
        }
        if (target) {
            KRSpeechToTextDlg* dlg = SpeechNavigator();
            if (dlg && dlg->view && dlg->ShownFileWindow() == target) {
                if (dlg->frame && dlg->frame->nsWindow)
                    dlg->frame->nsWindow->MakeKeyAndOrderFront();
                if (platform::Window* native = dlg->view->GetWindow())
                    native->MakeFirstResponder(dlg->view.get());
            } else {
                if (dlg)
                    CloseSpeechNavigator();
                auto made = std::make_unique<KRSpeechToTextDlg>(target, &target->Document()->sound);
                dlg = made.get();
                dlg->runSettingsDialog = runSpeechSettingsDialog;
                eventsFacet.speechWindow = std::move(made);
                char title[600];
                std::snprintf(title, sizeof title, "%s - Navigate Speech", GetFileNamePart(target->Document()->Path()));
                dlg->CreateFrame(view.get(), int(std::lround(100 * charWidthPixels)),
                                 int(std::lround(35.77 * charHeightPixels)), title);
                if (dlg->frame)
                    dlg->frame->CenterOnOwner();
                UpdateFileDependentViews(false);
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
    CloseSpeechNavigator();
    if (::IsSpeechAnalysisShown() && !extra) {
        if (!creationFacet.HasActiveAudioFile()) {
            ShowMessageBarNotice("No audio detected.", nullptr, 0, 2);
            return;
        }
        if (KRFileWindow* window = SpeechTarget(*this)) {
            int w = 0, h = 0;
            window->GetSize(&w, &h);
            const int x = std::min(int(std::lround(16 * charWidthPixels)), w);
            const int y = h - int(std::lround(5 * charHeightPixels));
            int sx = 0, sy = 0;
            window->ClientToScreen(x, y, &sx, &sy);
            LWindow::ShowBubbleTipAt(window, "Speech phrases are shown here", sx, sy);
        }
        return;
    }
    SetSpeechAnalysisShown(!::IsSpeechAnalysisShown());
}

void MainDialog::SetSpeechAnalysisShown(bool shown)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "SpeechAnalysis", shown ? "1" : "0");
    CheckMenuItem(7016, shown);
    for (KRTabbedFileWindow* container : LockFileWindowList())
        for (const auto& w : container->windows)
            if (w && !w->closing) {
                w->mainView.speechAnalysisShown = shown ? 1 : 0;
                w->mainView.Redraw();
            }
    UnlockFileWindowList();
}

void MainDialog::RestartSpeechNavigator(bool showInWave)
{
    KRFileWindow* target = SpeechTarget(*this);
    KRSpeechToTextDlg* dlg = SpeechNavigator();
    if (target && dlg && dlg->view && dlg->ShownFileWindow() == target)
        dlg->StartRecognition(showInWave);
}

bool MainDialog::SpeechWindowKey(LKey key)
{
    KRSpeechToTextDlg* dlg = SpeechNavigator();
    return dlg && dlg->view && dlg->OnKeyDown(key);
}

void MainDialog::RedrawActiveFileIfPending()
{
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->speechRedrawPending)
        return;
    window->speechRedrawPending = false;
    if (window->mainView.view)
        window->mainView.Redraw();
}

void MainDialog::ApplySpeechSelection(int64_t start, int64_t end)
{
    KRSpeechToTextDlg* dlg = SpeechNavigator();
    KRFileWindow* window = dlg ? dlg->ShownFileWindow() : nullptr;
    if (!window || window->closing || !IsUsableFileWindow(window))
        return;
    const LSoundTime length = window->Document()->sound.GetLength();
    const LSoundTime a = std::clamp<LSoundTime>(start, 0, length);
    const LSoundTime b = std::clamp<LSoundTime>(end, a, length);
    SetActiveSelection(window, a, b, a);
    IncrementUsageCounter("STTSelChan");
}

bool MainDialog::OnSpeechWindowEvent(int32_t code, int64_t p1, int64_t p2)
{
    switch (code) {
    case kSttSelectMessage:
        ApplySpeechSelection(p1, p2);
        return true;
    case kSttInWaveMessage:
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
        OnSpeechNavigatorCommand(7011, true);
        return true;
    default:
        return false;
    }
}
