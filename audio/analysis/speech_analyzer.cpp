#include "audio/analysis/speech_analyzer.h"

#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/speech_engines.h"
#include "audio/analysis/transcript.h"
#include "audio/analysis/type_classifier.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/channel_convert.h"
#include "core/settings/settings_store.h"

const char* const kSpeechAIVariant = "YOhg";

LSpeechAnalyzer::LSpeechAnalyzer(LAnalyzerManager* manager)
    : LAnalyzerThread(manager, kAnalysisEventTypeKnown)
{
}

LSpeechAnalyzer::~LSpeechAnalyzer()
{
    StopAndWait();
}

bool LSpeechAnalyzer::IsEnabled()
{
    // Without a choice in the Options box it runs once a voice file was found.
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kAnalyzerSettingsSection, "EnableSpeechAnalyzer", "", value);
    return value[0] ? value[0] != '0' : IsSpeechAnalyzerFeatureOn();
}

namespace {

// "Analyzers"/"UseSpeechAI" decides when present (no installation then);
// otherwise the components are installed and the feature flag decides.
bool ChooseNeuralEngine(LTaskContext* task)
{
    char key[kSettingKeySize];
    MakeSettingKey(key, "Analyzers", "UseSpeechAI");
    if (SettingExists(kSettingsCurrentUser, key)) {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Analyzers", "UseSpeechAI", "", value);
        return value[0] != '0';
    }
    if (DownloadSpeechComponents(task) != 0)
        return false;
    return IsSpeechFeatureVariantOn(kSpeechAIVariant);
}

} // namespace

void LSpeechAnalyzer::Analyze(uint16_t id)
{
    if (HasStatusBit(id, kAnalysisTranscript))
        return;
    if (AudInfoHasChunk(id, kAudInfoTranscriptDone))
        return;
    if (!SourceRecordStillMatches(id)) {
        MarkNotAnalysable(id);
        return;
    }
    // Only voice; the analyzer is woken again whenever a class is written.
    if (!AudInfoHasChunk(id, kAudInfoTypeClass) || ReadAudioTypeClass(id) != kAudioTypeVoice)
        return;

    LCutListAudio sound;
    MakeCacheFileCutList(id, &sound);
    const int64_t resumeAt = ReadTranscriptEnd(id);
    if (resumeAt > 0)
        sound.DeleteRange(0, resumeAt);

    LSoundSource stream;
    CreateCutListSource(stream, sound);
    ChannelConvertProcess(1).CreateStream(stream, stream);
    const int32_t rate = stream.IsEmpty() ? 44100 : stream->GetRate();

    LTranscriptWordSink sink(id, rate, resumeAt, Manager());
    int status;
    if (ChooseNeuralEngine(this)) {
        LNeuralTranscriptionJob job(stream, &sink);
        status = RunNeuralSpeechRecognizer(&job, this);
    } else {
        LSystemTranscriptionJob job(stream, &sink);
        // Always US English here; speaker and engine number as the commands use them.
        ReadSettingString(kSettingsCurrentUser, "SpeechCommand", "Speaker", "", job.speaker);
        job.engine = ReadSettingInt("SpeechCommand", "Engine", 0);
        status = RunSystemSpeechRecognizer(this, &job);
    }
    // Whatever the engine delivered stays; a run that stopped early resumes
    // later. An empty batch is stored only before the finished marker, so an
    // unavailable engine does not grow the side file at every wake.
    if (status == 0 || !sink.Pending().IsEmpty())
        sink.Flush();
    // Words lost to a side file that would not take them must not be passed
    // over: the run counts as failed and resumes after the last stored word.
    if (sink.Failed())
        status = 2;
    if (status == 0)
        WriteTranscriptFinished(id, Manager());
}
