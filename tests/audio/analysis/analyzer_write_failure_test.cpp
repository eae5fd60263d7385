// Every analyzer follows one rule when its result cannot be written (a full
// disk): the side file reads as before, without a partial chunk, and the id
// is not marked done, so a later wake tries again.

#include "analysis_cache_fixture.h"
#include "audio/analysis/beat_analyzer.h"
#include "audio/analysis/channel_analyzers.h"
#include "audio/analysis/dereverb_analyzer.h"
#include "audio/analysis/key_analyzer.h"
#include "audio/analysis/level_analyzers.h"
#include "audio/analysis/silence_analyzers.h"
#include "audio/analysis/type_analyzer.h"
#include "audio/analysis/type_classifier.h"

#include <csignal>
#include <sys/resource.h>

#include <cmath>
#include <functional>

namespace {

// Files may not grow past `bytes` while it lives; writes beyond fail.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, handler_);
    }

private:
    rlimit saved_{};
    sighandler_t handler_;
};

// Half a second of silence, then a kick every half second over a quiet tone:
// something for every analyzer to find (beats, a trim, a key, a level).
std::vector<float> Sound(double seconds, uint8_t channels)
{
    const size_t frames = static_cast<size_t>(seconds * 44100);
    std::vector<float> v(frames * channels, 0.0f);
    for (size_t i = 22050; i < frames; ++i) {
        const double t = static_cast<double>(i % 22050) / 44100;
        const double kick = 0.8 * std::exp(-t / 0.05) * std::sin(2.0 * M_PI * 60.0 * t);
        const double tone = 0.1 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 44100);
        for (uint8_t c = 0; c < channels; ++c)
            v[i * channels + c] = static_cast<float>(kick + tone);
    }
    return v;
}

struct AnalyzerCase
{
    const char* name;
    std::function<std::unique_ptr<LAnalyzerThread>(LAnalyzerManager*)> make;
    uint32_t bit;
    uint16_t chunk;
};

template <class T> std::unique_ptr<LAnalyzerThread> Make(LAnalyzerManager* m)
{
    return std::make_unique<T>(m);
}

class AnalyzerWriteFailure : public AnalysisCacheFixture
{
protected:
    LAnalyzerManager manager_;
};

TEST_F(AnalyzerWriteFailure, NothingPartialAndTheIdIsNotMarkedDone)
{
    const AnalyzerCase cases[] = {
        {"type", Make<LTypeAnalyzer>, kAnalysisType, kAudInfoTypeClass},
        {"beats", Make<LBeatAnalyzer>, kAnalysisBeats, kAudInfoBeats},
        {"key", Make<LKeyAnalyzer>, kAnalysisKey, kAudInfoKey},
        {"gain", Make<LGainLevelAnalyzer>, kAnalysisGain, kAudInfoGain},
        {"clipping", Make<LClippingAnalyzer>, kAnalysisClipping, kAudInfoClipping},
        {"inverted", Make<LInvertedLRChannelAnalyzer>, kAnalysisInverted, kAudInfoInverted},
        {"dc offset", Make<LDCOffsetAnalyzer>, kAnalysisDCOffset, kAudInfoDCOffset},
        {"trim", Make<LTrimAnalyzer>, kAnalysisTrim, kAudInfoTrim},
        {"middle silence", Make<LMiddleSilenceAnalyzer>, kAnalysisMiddleSilence, kAudInfoMiddleSilence},
        {"reverberation", Make<LDereverbAnalyzer>, kAnalysisReverb, kAudInfoReverb},
    };
    const std::vector<float> sound = Sound(12.0, 2);
    const std::string source = MakeSourceFile("source.wav");
    for (const AnalyzerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t id = WriteCache(sound, 2);
        AddSourceRecord(id, source);
        if (c.chunk != kAudInfoTypeClass) {
            ASSERT_TRUE(WriteAudioTypeClassChunk(id, kAudioTypeMusic));
        }
        const std::string info = PathOf(id, ".audinfo");
        const std::vector<uint8_t> before = ReadBytes(info);
        const uint32_t chunksBefore = ReadAnalysisStatusBits(id);
        std::unique_ptr<LAnalyzerThread> analyzer = c.make(&manager_);
        {
            // Room for a chunk header over the old trailer, not for the chunk.
            FileSizeLimit limit(before.size() + 8);
            analyzer->Analyze(id);
        }
        // The analyzer did try: its chunk header went over the old trailer.
        EXPECT_GT(SizeOf(info), static_cast<int64_t>(before.size()));
        EXPECT_EQ(manager_.Status(id) & c.bit, 0u);
        EXPECT_FALSE(AudInfoHasChunk(id, c.chunk));
        EXPECT_EQ(ReadAnalysisStatusBits(id), chunksBefore);
        uint32_t rate = 0;
        uint8_t channels = 0;
        EXPECT_TRUE(ReadAudInfoFormat(info.c_str(), &rate, &channels));
        EXPECT_EQ(rate, 44100u);
        EXPECT_TRUE(SourceRecordStillMatches(id));
    }
}

} // namespace
