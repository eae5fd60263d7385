#pragma once

// The analyses behind the split commands: the automatic split-point search
// (cuts near every wanted interval, each in the middle of the best pause), the
// starting threshold of a split at silences, and the silent-region search run
// over a document inside a progress window.

#include "audio/stream/sound_source.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>
#include <vector>

class KREditDocument;
class LTaskContext;
struct KRSplitRange;

// Block level in whole dB: trunc(10 log10(2 m)) of the block's mean square m,
// clamped to [-127, 127]; -127 for m = 0 (a full-scale sine reads 0 dB).
signed char SplitBlockLevel(const float* samples, LSoundTime frames, uint8_t channels);

struct KRSplitPointSearch
{
    KRSplitPointSearch(KREditDocument* document, int64_t intervalMs);

    KREditDocument* document = nullptr;
    int64_t intervalMs = 0;
    uint32_t count = 0;          // points found; 0 when refused, cancelled or given up
    std::vector<int64_t> points; // part end frames, increasing, the last the length
};

// Fills count and points of the search.
void FindAutoSplitPoints(LTaskContext* task, KRSplitPointSearch* search);

// Proposes a split-at-silences threshold: the quietest block's level + 6 dB,
// never below -48 dB (the scan stops at the first block that gets there).
class KRSilenceThresholdTask : public LTaskWorker
{
public:
    KRSilenceThresholdTask(LWindow* owner, const LSoundSource& stream, signed char thresholdDb);
    void Run() override;
    // The scan itself over any task context: 0 done, 1 cancelled; the stream
    // is reset to the null stream afterwards.
    static int Scan(LTaskContext* task, LSoundSource* stream, signed char* thresholdDb);

    LSoundSource stream;
    signed char thresholdDb = 0; // in: the starting value; out: the proposal
    int result = 0;
};

// The sound regions between silences of a document as a range list.
class KRSilentRegionSearchTask : public LTaskWorker
{
public:
    KRSilentRegionSearchTask(LWindow* owner, KREditDocument* document, signed char thresholdDb,
                             int64_t minimumMs, KRSplitRange** ranges);
    void Run() override;
    // 0 done, 1 cancelled, 2 no stream; the regions are appended to *ranges.
    static int Search(LTaskContext* task, KREditDocument* document, signed char thresholdDb,
                      int64_t minimumMs, KRSplitRange** ranges);

    KREditDocument* document;
    signed char thresholdDb;
    int64_t minimumMs;
    KRSplitRange** ranges;
    int result = 0;
};
