/*
 * Finds the musical key of a cached sound and records it with tuning and confidence. Analyze first
 * settles ids that are already done or no longer match their source, then streams the whole cache
 * file through the key detection and writes the chunk; the status bit and the event follow a
 * successful write.
 */
#include "audio/analysis/key_analyzer.h"

#include "audio/analysis/plain_cache_source.h"
#include "audio/analysis/result_append.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/stream/key_detection.h"

LKeyAnalyzer::LKeyAnalyzer(LAnalyzerManager* manager) : LAnalyzerThread(manager, kAnalysisEventAudioReady) {}

LKeyAnalyzer::~LKeyAnalyzer()
{
    StopAndWait();
}

bool LKeyAnalyzer::IsEnabled()
{
    return IsSettingEnabled("EnableKeyAnalyzer");
}

bool WriteKeyChunk(uint16_t id, const char* text, double tuning, double confidence)
{
    // Capturing by reference works because the callback runs before AppendAnalysisResult returns.
    return AppendAnalysisResult(id, [&](LAudInfoAppender& appender) {
        appender.BeginChunk(kAudInfoKey, 0);
        appender.WriteStringChunk(193, text);
        appender.WriteDoubleChunk(194, tuning);
        appender.WriteDoubleChunk(195, confidence);
        appender.EndContainer(kAudInfoKey);
    });
}

void LKeyAnalyzer::Analyze(uint16_t id)
{
    if (HasStatusBit(id, kAnalysisKey))
        return;
    if (!SourceRecordStillMatches(id)) {
        MarkNotAnalysable(id);
        return;
    }
    if (AudInfoHasChunk(id, kAudInfoKey)) {
        SetStatusBit(id, kAnalysisKey);
        return;
    }

    // Keeps the ".aud" while it is read, whatever happens to the documents.
    AddCacheFileRef(id);
    {
        // The inner block ends the stream handle's life before the reference taken above is given
        // back.
        const std::string path = GetCacheFilePath(id, ".audinfo");
        uint32_t rate = 0;
        uint8_t channels = 0;
        LSoundSource stream;
        if (ReadAudInfoFormat(path.c_str(), &rate, &channels))
            stream = LSoundSource(new LPlainCacheSource(id));
        if (stream->GetStatus() == kStreamOk) {
            char text[260];
            double tuning = 0.0;
            double confidence = 0.0;
            const int result = DetectMusicalKey(this, text, &tuning, &confidence, stream);
            // Result 1 stores nothing and leaves the bit clear, so a later wake can try again;
            // other results are written.
            if (result != 1 && WriteKeyChunk(id, text, tuning, confidence)) {
                SetStatusBit(id, kAnalysisKey);
                PostEvent(id, kAnalysisKey);
            }
        }
    }
    ReleaseCacheFileRef(id);
}
