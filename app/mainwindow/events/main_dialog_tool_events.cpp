// Events of the transcript editor, the frequency analysis windows, the start
// screen and the options dialog, and the analyzers' results (450): each
// result refreshes what shows it in the windows over that cache file.

#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/events/main_dialog_tool_events_facet.h"
#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/speech/speech_to_text_dlg.h"
#include "app/mainwindow/transport/transport_calls.h"
#include "platform/ui/application.h"
#include "tools/analysis/tfft_window.h"

#include "audio/analysis/analysis_readers.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/analyzer_thread.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/window/base/delete_list_item.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

namespace {

// The analyses one event handles: only the first set bit of this order.
constexpr uint32_t kAnalysisResultOrder[] = {
    kAnalysisTrim,     kAnalysisMiddleSilence, kAnalysisType,     kAnalysisTranscript, kAnalysisBeats,
    kAnalysisInverted, kAnalysisReverb,        kAnalysisClipping, kAnalysisDCOffset,   kAnalysisKey,
};

constexpr int32_t kShowAtStartUpControl = 2011;

// The default is empty, so a missing setting and one stored as empty text look the same to
// callers.
std::string ReadSetting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value;
}

// For switches that are on by default: a missing value is not a zero. Settings that are off by
// default test for empty as well, as the middle silence one does.
bool StartsWithZero(const std::string& value)
{
    return !value.empty() && value[0] == '0';
}

// The deferred deletion of a start screen taken out of the window.
class StartScreenDeleteItem : public LWindowDeleteChildSafeListItemBase
{
public:
    // Owns the screen, so destroying this item is what destroys the screen.
    explicit StartScreenDeleteItem(std::unique_ptr<KRViewMDIStartScreen> s) : screen(std::move(s)) {}
    std::unique_ptr<KRViewMDIStartScreen> screen;
};

// Decides by the last extension, ignoring case, so "Mix.AUP" counts as a project.
bool IsProjectPath(const std::string& path)
{
    const char* extension = strrchr(path.c_str(), '.');
    // A slash after the last dot means the dot belongs to a folder: "/a.krp/take" yields
    // ".krp/take" and is not a project.
    if (!extension || strchr(extension, '/'))
        return false;
    for (const char* e : {".krp", ".aup", ".vtkp"})
        if (strcasecmp(extension, e) == 0)
            return true;
    return false;
}

} // namespace

// This list and the switches in OnToolWindowEvent have to be changed together. A code added here
// without a case of its own would fall into the default branch there, and its parameters would be
// read as a cache id and an analysis mask.
bool MainDialogToolEventsFacet::HandlesToolWindowEvent(int32_t code)
{
    return code == 80 || code == 81 || (code >= 350 && code <= 358) || code == 401 || code == 404 || code == 405 ||
           code == int32_t(kAnalysisResultCommand) || code == 500 || code == 501 || code == 503 ||
           code == 504 || code == 505 || code == 2002;
}

// True means that the event belongs here, not that its command succeeded. False leaves it to the
// caller.
bool MainDialogToolEventsFacet::OnToolWindowEvent(int32_t code, int64_t p1, int64_t p2)
{
    if (!HandlesToolWindowEvent(code))
        return false;
    if (code == 80 || code == 81) {
        // A tool window was activated (80) or left (81).
        platform::Window* key = code == 80 ? platform::Application::Shared().KeyWindow() : nullptr;
        // The casts give null for a window that does not exist as well as for one of another type,
        // so one test covers both.
        auto* speech = dynamic_cast<KRSpeechToTextDlg*>(facets_.toolWindows.SpeechWindow());
        auto* tfft = dynamic_cast<LKRTFFTDlg*>(facets_.toolWindows.TemporalFftWindow());
        if (key && speech && speech->view && speech->view->GetWindow() == key) {
            if (KRFileWindow* shown = speech->ShownFileWindow())
                documents_.ActivateFileWindow(shown);
            facets_.toolWindows.NoteActiveToolWindow(key);
        } else if (key && tfft && tfft->view && tfft->view->GetWindow() == key) {
            // The temporal window names its file by the document.
            KRFileWindow* shown = nullptr;
            // The first open window on the document wins; `shown` being set stops later ones from
            // replacing it. Activation waits until the list is unlocked again.
            for (KRTabbedFileWindow* container : frame_.EditorDocuments().LockFileWindowList())
                for (auto& w : container->windows)
                    if (!shown && !w->closing && w->Document() == tfft->document)
                        shown = w.get();
            frame_.EditorDocuments().UnlockFileWindowList();
            if (shown)
                documents_.ActivateFileWindow(shown);
            facets_.toolWindows.NoteActiveToolWindow(key);
        }
        host_.UpdateFileWindowLayout();
        return true;
    }
    // Edits asked for by the transcript editor. 353 and 354 share one step function and differ
    // only in its direction flag, which is true for 353.
    if (code >= 350 && code <= 355) {
        switch (code) {
        case 350:
            RemoveTranscriptWords();
            break;
        case 351:
            SelectTranscriptRange();
            break;
        case 352:
            MoveTranscriptWords();
            break;
        case 353:
        case 354:
            StepTranscriptState(code == 353);
            break;
        case 355:
            SplitAtTranscriptCursor();
            break;
        }
        // The editor waits for nothing more, whether the edit went through or not.
        if (code != 351 && transcriptDialog)
            transcriptDialog->pendingOperation = 0;
        return true;
    }
    switch (code) {
    case 356:
        facets_.speech.RemoveFillerWordsCommand();
        break;
    case 357:
        facets_.speech.RemoveRepeatedPhrasesCommand();
        break;
    case 358:
        facets_.speech.RemoveLongSilencesCommand(1);
        break;
    case 401:
        // Without an open analysis window there is nothing to hide, and the call is skipped.
        if (facets_.toolWindows.FftWindow())
            host_.ShowFrequencyAnalysis(false);
        break;
    case 404:
        facets_.transport.CallTransport(MainDialogTransportCalls::TransportCall::kShowSettingsDialog, 2);
        break;
    case 405:
        facets_.transport.CallTransport(MainDialogTransportCalls::TransportCall::kApplyRecordDeviceChange, 0);
        // The live pane's input moves to the chosen device.
        if (facets_.toolWindows.LiveFftWindow())
            host_.StartRecordStandby(true);
        break;
    case 500:
        CloseStartScreen();
        host_.StartRecordStandby(0);
        break;
    case 501:
        OpenStartScreenRecentFile();
        break;
    case 503:
        facets_.save.ShowOpenDialog("Open Audio File", false, false);
        break;
    case 504:
        window_.ShowHelp();
        break;
    case 505:
        UpdateStartScreenCheckBox();
        break;
    case 2002:
        facets_.transport.CallTransport(MainDialogTransportCalls::TransportCall::kShowSettingsDialog, 6);
        break;
    default: // 450
        // The ranges are checked before the casts narrow the values. Without that, an id of 65536
        // would wrap to 0 and the result would be applied to another cache file.
        if (p1 >= 0 && p1 <= 0xFFFF && p2 >= 0 && p2 <= UINT32_MAX)
            OnAnalysisResult(uint16_t(p1), uint32_t(p2));
        break;
    }
    return true;
}

// Start screen and settings ------------------------------------------------------

void MainDialogToolEventsFacet::ForgetTranscriptWindow(KRFileWindow* window)
{
    // Without a transcript editor there is nobody to tell.
    if (transcriptDialog)
        transcriptDialog->ForgetWindow(window);
}

void MainDialogToolEventsFacet::CloseStartScreen()
{
    KRViewMDIStartScreen* screen = facets_.startScreen.startScreenView.get();
    if (!screen)
        return;
    // The screen is taken out of the window at once but destroyed later, because the event being
    // handled may come from one of its own controls. Moving the pointer out also leaves the member
    // null, so a second call returns at the check above.
    screen->Detach();
    facets_.save.DeferDeletion(new StartScreenDeleteItem(std::move(facets_.startScreen.startScreenView)));
}

void MainDialogToolEventsFacet::OpenStartScreenRecentFile()
{
    KRViewMDIStartScreen* screen = facets_.startScreen.startScreenView.get();
    if (!screen)
        return;
    // A copy, so the path remains valid even if opening the file takes the start screen away.
    std::string path = screen->ChosenPath();
    if (path.size() > 259)
        path.resize(259);
    // Playback or recording has to stop before the file limit is even looked at. If either check
    // refuses, nothing is opened.
    if (!frame_.StopTransport(true) || !documents_.CheckOpenFileLimit())
        return;
    // A project load is followed by the view update whatever its outcome, whereas a file that
    // fails to open returns without one.
    if (IsProjectPath(path))
        facets_.files.LoadProject(path.c_str());
    else if (!facets_.files.OpenFile(path.c_str(), true, false, false))
        return;
    frame_.EditorViews().UpdateFileDependentViews(false);
}

void MainDialogToolEventsFacet::UpdateStartScreenCheckBox()
{
    KRViewMDIStartScreen* screen = facets_.startScreen.startScreenView.get();
    // A screen that is absent or hidden is left as it is.
    if (!screen || !screen->IsViewShown())
        return;
    const std::string value = ReadSetting("Settings", "ShowStartScreen");
    screen->SetControlValue(kShowAtStartUpControl, value.empty() || value[0] == '0' ? 1 : 0);
    screen->Relayout(screen->ControlFrame(kShowAtStartUpControl));
}

// Analysis results ------------------------------------------------------------------

uint32_t MainDialogToolEventsFacet::FirstAnalysisResultBit(uint32_t mask)
{
    // The order of the table decides, not the numeric value of the bits. A mask with both trim and
    // beats set gives trim, and the beats are not handled by that event. A mask with none of the
    // listed bits gives 0, which the caller ignores.
    for (uint32_t bit : kAnalysisResultOrder)
        if (mask & bit)
            return bit;
    return 0;
}

// Turns one analyzer result into the refresh that belongs to it. The id names a cache file, not a
// window, so each branch has to find the windows concerned by itself.
void MainDialogToolEventsFacet::OnAnalysisResult(uint16_t id, uint32_t mask)
{
    const uint32_t bit = FirstAnalysisResultBit(mask);
    switch (bit) {
    case kAnalysisTrim:
    case kAnalysisMiddleSilence:
        ShowAnalysisSilences(id, bit == kAnalysisMiddleSilence);
        break;
    case kAnalysisType:
        RefreshClipTypes(id);
        break;
    case kAnalysisTranscript:
        facets_.services.RefreshSpeechOverlays(id);
        break;
    case kAnalysisBeats:
        ShowAnalysisBeats(id);
        break;
    case kAnalysisInverted:
        // All open windows are offered the id; CheckInvertedChannels drops those whose sound does
        // not use that cache file.
        for (KRTabbedFileWindow* container : frame_.EditorDocuments().LockFileWindowList())
            for (const auto& w : container->windows)
                if (w && !w->closing)
                    CheckInvertedChannels(w.get(), id);
        frame_.EditorDocuments().UnlockFileWindowList();
        break;
    case kAnalysisReverb:
        // Only the one window found for the id is updated, unlike the beats and clip types, which
        // go through all open windows.
        if (KRFileWindow* window = facets_.services.FindFileWindowByCacheId(id))
            window->mainView.UpdateQuickActionsFromAnalysis();
        break;
    case kAnalysisClipping:
        if (KRFileWindow* window = facets_.services.FindFileWindowByCacheId(id))
            window->mainView.UpdateClippingAction();
        break;
    case kAnalysisDCOffset:
        // The notice is for the active window only. A result for a window in the background passes
        // without one.
        if (KRFileWindow* window = facets_.services.FindFileWindowByCacheId(id);
            window && window == frame_.EditorDocuments().GetActiveFileWindow())
            ShowDcOffsetNotice(window);
        break;
    case kAnalysisKey:
        ShowAnalysisKey(id);
        break;
    default:
        break;
    }
}

void MainDialogToolEventsFacet::ShowAnalysisSilences(uint16_t id, bool middle)
{
    // The general switch counts as on when it is missing, and turning it off silences both kinds
    // of suggestion.
    if (StartsWithZero(ReadSetting("Settings", "SilenceDetectionEnable")))
        return;
    if (middle) {
        const std::string value = ReadSetting("Settings", "MiddleSilenceDetectionEnable");
        // Middle silences need their own switch set as well, and here a missing value counts as
        // off.
        if (value.empty() || value[0] == '0')
            return;
    }
    KRFileWindow* window = facets_.services.FindFileWindowByCacheId(id);
    // Once suggestions have been dismissed in a window, later results do not bring them back.
    if (!window || window->suggestionsDismissed)
        return;
    if (middle)
        facets_.activeFile.ShowMiddleSilenceSuggestions(frame_.EditorProject().GetProject(), window, id);
    else
        facets_.activeFile.ShowTrimSuggestions(frame_.EditorProject().GetProject(), window, id);
    // Comes after the suggestions were produced, so that the overlays include them.
    overlays_->SyncRegionOverlays(window);
}

void MainDialogToolEventsFacet::RefreshClipTypes(uint16_t id)
{
    bool speechFeatureOn = IsSpeechAnalyzerFeatureOn();
    // Keeps this value when no window is open, which makes the test after the loop fail.
    uint32_t type = kAudioTypeUnknown;
    for (KRTabbedFileWindow* container : frame_.EditorDocuments().LockFileWindowList())
        for (const auto& w : container->windows) {
            if (!w || w->closing)
                continue;
            // Depends only on the id, so all windows receive the same class. The views are given
            // the id too, and a window is not checked beforehand for using that file.
            type = ReadAudioTypeClass(id);
            if (type == 1) {
                const std::string found = ReadSetting("Analyzers", "VoiceTypeFound");
                // True only until the value is written just below, so the switching on happens
                // once, not again for the next window or the next file.
                if (found.empty() || found == "0") {
                    WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", "1");
                    // The feature follows the key just written; the analyzer
                    // comes on unless the Options box holds a choice.
                    ResetSpeechAnalyzerFeature();
                    speechFeatureOn = IsSpeechAnalyzerFeatureOn();
                    // Only an empty setting is filled in. A stored "0" is the user's choice and
                    // stays.
                    if (speechFeatureOn && ReadSetting("Analyzers", "EnableSpeechAnalyzer").empty())
                        WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableSpeechAnalyzer", "1");
                    // The speech analyzer swept this class before it was on.
                    if (speechFeatureOn)
                        WakeAnalyzers(kAnalysisEventTypeKnown);
                }
            }
            // Both waveforms of a window have to receive the class, or the overview would keep the
            // old one.
            for (KRWaveformView* v : {&w->mainView, &w->overviewView}) {
                v->SetSegmentClipType(id, type);
                v->Redraw();
            }
            char counter[32];
            snprintf(counter, sizeof counter, "ClipType%d", int(type));
            // Counted per open window: with two windows open, one result of class 1 adds two to
            // "ClipType1".
            IncrementUsageCounter(counter);
        }
    // Done once after the loop instead of per window, and only if the class is really stored for
    // this file. The window list is still locked during the call.
    if (speechFeatureOn && type == 1 && AudInfoHasChunk(id, kAudInfoTypeClass))
        facets_.services.RefreshSpeechOverlays(id);
    frame_.EditorDocuments().UnlockFileWindowList();
}

void MainDialogToolEventsFacet::ShowAnalysisBeats(uint16_t id)
{
    BeatInfo beats;
    // A file without stored beats changes nothing, so marks already on display stay.
    if (!ReadBeatInfo(id, &beats) || beats.positions.empty())
        return;
    for (KRTabbedFileWindow* container : frame_.EditorDocuments().LockFileWindowList())
        for (const auto& w : container->windows) {
            if (!w || w->closing || !w->Document())
                continue;
            // Each window shows the beats of its own stretches of the file,
            // placed where those stretches lie in its sound.
            std::vector<LSoundTime> marks;
            // Running start of the current segment within the window's sound.
            LSoundTime at = 0;
            bool found = false;
            for (const LCutListSegment& segment : w->Document()->sound.GetSegments()) {
                if (segment.id == id) {
                    found = true;
                    // Beat positions count from the start of the cache file, so they are shifted
                    // into the sound. If 1000 samples of another file come first and this segment
                    // has offset 500 and length 300, a beat at 600 lands at 1100. One at 800 is
                    // left out, because the end is exclusive. A stretch used twice gets its marks
                    // twice.
                    for (int64_t p : beats.positions)
                        if (p >= segment.offset && p < segment.offset + segment.length)
                            marks.push_back(at + (p - segment.offset));
                }
                // Segments of other files advance the position too, otherwise the marks behind
                // them would come too early.
                at += segment.length;
            }
            // A window that uses the file but has no beat within its stretches still passes on its
            // empty list. Windows without the file keep their marks.
            if (found)
                w->SetBeatMarks(marks, 0, LLONG_MAX, 0);
        }
    facets_.activeFile.UpdateBpmStatus();
    frame_.EditorDocuments().UnlockFileWindowList();
}

void MainDialogToolEventsFacet::ShowAnalysisKey(uint16_t id)
{
    KRFileWindow* active = frame_.EditorDocuments().GetActiveFileWindow();
    // While the active window is closing the result is dropped, even if it belongs to another
    // window.
    if (active && active->closing)
        return;
    KRFileWindow* window = facets_.services.FindFileWindowByCacheId(id);
    char key[260] = {};
    double tuning = 0, confidence = 0;
    // An empty key text counts as no result, so a key stored earlier is not overwritten with
    // nothing.
    if (!window || !ReadKeyInfo(id, key, &tuning, &confidence) || !key[0])
        return;
    // The text is kept with the document even when its window is in the background; the status
    // display changes only for the active one. A key longer than the field is cut to fit and still
    // terminated.
    snprintf(window->Document()->keyText, sizeof window->Document()->keyText, "%s", key);
    if (window == active)
        facets_.activeFile.UpdateKeyStatus(window->Document()->keyText);
}

// Serves both a fresh analyzer result and the check after opening a file. The notice is raised per
// call, so two windows using the same inverted file raise it twice.
void MainDialogToolEventsFacet::CheckInvertedChannels(KRFileWindow* window, uint16_t id)
{
    if (!window || !window->Document())
        return;
    bool holds = false;
    for (const LCutListSegment& segment : window->Document()->sound.GetSegments())
        holds |= segment.id == id;
    // The analyzer answers in one byte.
    uint8_t inverted = 0;
    // The stored answer is read only if the window really uses the file. A missing answer counts
    // as not inverted.
    if (holds && ReadAudInfoFirstByte(id, kAudInfoInverted, &inverted) && inverted)
        facets_.notices.OnNoticeEvent(148, 0, 0);
}

void MainDialogPasteCommandsFacet::RunPostOpenChecks(KRFileWindow* window)
{
    if (!window || !window->Document())
        return;
    // A file cut into many pieces appears in many segments, and this list keeps its notice from
    // being repeated. Segments with the ids 7, 9, 7 lead to two checks, for 7 and for 9.
    std::vector<uint16_t> seen;
    for (const LCutListSegment& segment : window->Document()->sound.GetSegments()) {
        // Silence segments have no analyzed file behind them, so there is no result to look up.
        if (segment.id == kSilenceCacheId || std::find(seen.begin(), seen.end(), segment.id) != seen.end())
            continue;
        seen.push_back(segment.id);
        facets_.toolEvents.CheckInvertedChannels(window, segment.id);
    }
}
