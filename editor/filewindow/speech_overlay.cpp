/*
 * Runs speech analysis over a document's sound and keeps the resulting transcript segments for the
 * waveform view to draw and search. A request goes from RequestAnalysis to StartAnalysis and the
 * loader, which reports back through OnJobResult. Two lists and listState let a painter that
 * called BeginRead go on walking the shown segments until its matching EndRead, while a
 * replacement gathers in the other list.
 */
#include "editor/filewindow/speech_overlay.h"

#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/type_analyzer.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"

#include <atomic>

namespace {

// -1 means not decided yet, 0 off and 1 on.
std::atomic<int> gVoiceOverlay{-1};

void AppendSegments(TranscriptSegment** list, TranscriptSegment* more)
{
    // Following the address of each link lets an empty list take the new segments exactly as a
    // filled one does.
    TranscriptSegment** tail = list;
    while (*tail)
        tail = &(*tail)->next;
    *tail = more;
}

} // namespace

bool IsSpeechVoiceOverlayOn()
{
    // The feature is checked on each call, so switching it off wins over a variant already stored.
    if (!IsSpeechAnalyzerFeatureOn())
        return false;
    int known = gVoiceOverlay.load();
    if (known < 0) {
        known = ChooseFeatureVariant("KLANGORSpchanlyzvocon", "KLANGORSpchanlyzvocoff") ? 1 : 0;
        gVoiceOverlay.store(known);
    }
    return known == 1;
}

void ResetSpeechVoiceOverlayForTesting()
{
    gVoiceOverlay.store(-1);
}

bool IsSpeechAnalysisShown()
{
    if (!IsSpeechAnalyzerFeatureOn())
        return false;
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "SpeechAnalysis", "", value);
    return value[0] != '0';
}

SpeechOverlay::SpeechOverlay(KRFileWindow* fileWindow, KRWaveformView* owner, int32_t sampleRate)
    : window(fileWindow), view(owner), rate(sampleRate), textColour(WaveColour(255, 255, 255))
{
    loader.SetRate(sampleRate);
    loader.SetListener(this);
}

SpeechOverlay::~SpeechOverlay()
{
    // The loader reports into both lists through OnJobResult, so it has to stop before they are
    // freed.
    loader.StopAndWait();
    FreeTranscriptSegments(&shown);
    FreeTranscriptSegments(&pending);
}

void SpeechOverlay::EndRead()
{
    // The count is unsigned: an unmatched EndRead at 0 would otherwise wrap to a huge value.
    if (readers > 0)
        --readers;
    if (readers == 0 && listState == kSpeechListWaiting) {
        FreeTranscriptSegments(&shown);
        shown = pending;
        // Ownership has moved to shown; a pointer left here would get the same segments freed
        // twice.
        pending = nullptr;
        listState = kSpeechListIdle;
    }
}

void SpeechOverlay::ClearResults()
{
    if (readers > 0) {
        // The paint still walks the shown list: an empty one replaces it later.
        FreeTranscriptSegments(&pending);
        listState = kSpeechListWaiting;
        return;
    }
    listState = kSpeechListReplacing;
    FreeTranscriptSegments(&shown);
    FreeTranscriptSegments(&pending);
    listState = kSpeechListIdle;
}

void SpeechOverlay::OnJobResult()
{
    // A notice of an earlier run that arrives while the next one runs: that
    // run's own notice follows, and its list is not to be touched meanwhile.
    if (loader.IsBusy())
        return;
    if (IsSpeechVoiceOverlayOn() && view && !view->speechFound && loader.IsSpeech())
        view->speechFound = 1;
    TranscriptSegment* result = loader.TakeSegments();
    // Only the idle state lets a result reach the shown list; in the two lower states it goes to
    // pending.
    if (result)
        AppendSegments(listState > kSpeechListReplacing ? &shown : &pending, result);
    const int32_t state = loader.State();
    if ((state == kTranscriptDone || state == kTranscriptComplete) && view && view->speechAnalysisShown &&
        view->window)
        view->Redraw();
}

void SpeechOverlay::StartAnalysis()
{
    if (loader.IsBusy())
        return;
    ClearResults();
    if (!IsSpeechAnalyzerFeatureOn() || !window || !window->Document())
        return;
    const LCutListAudio& sound = window->Document()->sound;
    if (sound.SegmentCount() != 1)
        return;
    loader.StopAndWait();
    loader.SetSound(sound);
    loader.SetRate(rate);
    loader.Begin(kThreadPriorityBackground);
}

void SpeechOverlay::RequestAnalysis()
{
    if (IsSpeechVoiceOverlayOn() && !asked && window && window->Document()) {
        for (const LCutListSegment& segment : window->Document()->sound.GetSegments()) {
            if (segment.id >= kSilenceCacheId || !AudInfoHasChunk(segment.id, kAudInfoTypeClass))
                continue;
            if (ReadAudioTypeClass(segment.id) != 1)
                WriteAudioTypeClass(segment.id, 1);
        }
        // Set even when no segment needed the class, so the next request goes on to StartAnalysis.
        asked = true;
        return;
    }
    if (!loader.IsBusy())
        StartAnalysis();
}

bool SpeechOverlay::FindWord(int64_t s, int64_t* start, int64_t* end) const
{
    for (const TranscriptSegment* seg = shown; seg; seg = seg->next)
        for (const TranscriptWord* w = seg->words.first; w; w = w->next) {
            // The end is inclusive: start 100 with length 50 gives 149, and sample 150 is outside
            // the word.
            const int64_t e = w->start + w->length - 1;
            if (w->start <= s && s <= e) {
                *start = w->start;
                *end = e;
                return true;
            }
        }
    return false;
}
