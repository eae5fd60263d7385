#pragma once

// The speech-analysis overlay of a main waveform view: the transcript words
// its loader found, shown along the bottom of the view. The paint walks the
// shown list under a reader count; a replacement asked for meanwhile waits
// in the pending list until the last reader leaves.

#include "editor/filewindow/transcript_loader.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <list>

class KRFileWindow;
class KRWaveformView;

// "Analyzers"/"VoiceTypeFound" and the variant pair, decided once per process.
bool IsSpeechVoiceOverlayOn();
// The feature and "Settings"/"SpeechAnalysis" not starting with '0'.
bool IsSpeechAnalysisShown();
// Tests: forget the decided variant.
void ResetSpeechVoiceOverlayForTesting();

enum SpeechListState : int32_t
{
    kSpeechListWaiting = 0,   // a replacement waits for the last reader
    kSpeechListReplacing = 1, // the shown list is being replaced
    kSpeechListIdle = 2,
};

class SpeechOverlay : public TranscriptLoaderListener
{
public:
    SpeechOverlay(KRFileWindow* window, KRWaveformView* view, int32_t rate);
    // Stops the loader's thread first, then frees the lists.
    virtual ~SpeechOverlay();
    SpeechOverlay(const SpeechOverlay&) = delete;
    SpeechOverlay& operator=(const SpeechOverlay&) = delete;

    // The loader's result joins the shown list (or the pending one while a
    // replacement waits); the view is redrawn when words were read.
    void OnJobResult() override;
    // Clears the results and starts the loader on the document's sound when
    // it is one segment; nothing while a run is in progress.
    void StartAnalysis();
    // Command 814: asks the analyzers for the speech class once, else runs
    // the loader again.
    void RequestAnalysis();

    // The paint's walk: raise the count before, release after.
    void BeginRead() { ++readers; }
    void EndRead();
    // Frees the shown words now, or once the last reader has left.
    void ClearResults();
    bool IsRunning() const { return loader.IsBusy(); }

    // The word holding sample s, as {start, end}; false between words.
    bool FindWord(int64_t s, int64_t* start, int64_t* end) const;

    KRFileWindow* window = nullptr;
    KRWaveformView* view = nullptr;
    TranscriptSegment* shown = nullptr;
    TranscriptSegment* pending = nullptr;
    uint64_t readers = 0;
    int32_t listState = kSpeechListIdle;
    struct Range
    {
        int64_t start = 0, end = 0;
    };
    std::list<Range> drawn;
    int64_t cursor = 0, first = 0, samples = 0;
    int32_t columns = 0;
    int32_t rate = 44100;
    LGuiColor textColour;
    Range highlighted;
    TranscriptLoader loader;
    uint8_t shownFlag = 0;
    LRectangle strip;
    int32_t bandTop = 0, bandBottom = 0;
    uint8_t clearOnRestart = 0;
    uint8_t messageFlag = 1;
    // Whether the view has asked the analyzers for speech (command 814).
    bool asked = false;
};
