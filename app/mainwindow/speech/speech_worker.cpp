#include "app/mainwindow/speech/speech_worker.h"

#include "audio/analysis/speech_engines.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/channel_convert.h"
#include "core/settings/settings_store.h"
#include "neural/speech/neural_speech_model.h"
#include "neural/speech/speech_recognizer.h"
#include "neural/speech/system_speech_recognizer.h"

#include <cstdio>
#include <cstring>

namespace {

// The system engine reports each minute's text with its time.
class KRSpeechToTextSystemRecognizer : public LSystemSpeechRecognizer
{
public:
    KRSpeechToTextSystemRecognizer(const LSoundSource& source, KRSpeechToTextWorker* worker)
        : LSystemSpeechRecognizer(source, nullptr), worker_(worker)
    {
    }
    void OnMinute(const char* text, int64_t startMs, int64_t durationMs) override
    {
        worker_->AddPhrase(text, std::strlen(text), startMs, durationMs, false);
    }

private:
    KRSpeechToTextWorker* worker_;
};

// The neural engine: after each decoded window its new segments become
// phrases; a segment it reports again is not added twice.
class KRSpeechToTextNeuralRecognizer : public LNeuralSpeechRecognizer
{
public:
    KRSpeechToTextNeuralRecognizer(const LSoundSource& source, KRSpeechToTextWorker* worker)
        : LNeuralSpeechRecognizer(source), worker_(worker)
    {
    }
    int DecodeTokens(LTaskContext* task, const int32_t* tokens, uint64_t first, uint64_t end,
                     uint64_t& position) override
    {
        const int result = LNeuralSpeechRecognizer::DecodeTokens(task, tokens, first, end, position);
        if (result != 0)
            return result;
        const uint64_t n = text.Length();
        for (const LSpeechSegment* s = segments; s; s = s->next)
            if (s->textOffset < n)
                worker_->AddPhrase(text.Text() + s->textOffset, std::min(s->textLength, n - s->textOffset),
                                   s->startMs, s->endMs - s->startMs, true);
        return 0;
    }

private:
    KRSpeechToTextWorker* worker_;
};

bool StopRequested(void* worker)
{
    return static_cast<KRSpeechToTextWorker*>(worker)->IsCancelled();
}

} // namespace

KRSpeechToTextWorker::KRSpeechToTextWorker() : phrases_(std::make_unique<KRSpeechPhraseList>())
{
    Create();
}

KRSpeechToTextWorker::~KRSpeechToTextWorker()
{
    listener.store(nullptr);
    StopAndWait();
    Destroy();
}

void KRSpeechToTextWorker::Restart(const LCutListAudio* sound, KRSpeechToTextListener* l, int priority)
{
    // The engine number is written back so that the settings hold it.
    const int32_t engine = ReadSettingInt("SpeechCommand", "Engine", 0);
    char text[32];
    std::snprintf(text, sizeof text, "%d", engine);
    WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "Engine", text);
    StopAndWait();
    if (sound)
        sound_ = *sound;
    listener.store(l);
    Start(priority);
}

void KRSpeechToTextWorker::AddPhrase(const char* text, uint64_t length, int64_t startMs, int64_t lengthMs,
                                     bool skipRepeat)
{
    bool atEnd = true;
    {
        LLockGuard guard(phrasesLock_);
        if (skipRepeat && phrases_->Contains(startMs, lengthMs))
            return;
        std::string copy(text, length);
        atEnd = phrases_->InsertByStart(NewSpeechPhrase(copy.c_str(), startMs, lengthMs));
    }
    if (KRSpeechToTextListener* l = listener.load()) {
        if (!atEnd)
            l->rebuild = true;
        PostPending(kPendingPhrase);
    }
}

void KRSpeechToTextWorker::PostPending(int code)
{
    pending_.store(code);
    Post();
}

void KRSpeechToTextWorker::Run()
{
    if (IsCancelled())
        return;
    LSoundSource source;
    CreateCutListSource(source, sound_);
    if (!source.IsEmpty() && source->GetChannels() >= 3)
        ChannelConvertProcess(1).CreateStream(source, source);
    {
        LLockGuard guard(phrasesLock_);
        phrases_->Clear();
        phrases_->ClearClipboard();
        phrases_->sound = &sound_;
    }
    const LSpeechEngineChoice choice = ReadSpeechEngineChoice();
    systemStoodIn.store(false);
    const int installed = choice.system ? 0 : DownloadSpeechComponents(this);
    if (installed == 1) {
        PostPending(kPendingFinished);
        return;
    }
    systemStoodIn.store(installed != 0);
    std::unique_ptr<LSpeechRecognizer> engine;
    if (choice.system || installed != 0) {
        auto system = std::make_unique<KRSpeechToTextSystemRecognizer>(source, this);
        std::snprintf(system->speaker, sizeof system->speaker, "%s", choice.speaker);
        system->engine = choice.engine;
        system->reportMinutes = true;
        const LSystemRecognizerClass* cls = nullptr;
        if (*choice.language && LoadSystemRecognizerClass(nullptr, &cls) == 0)
            ChooseSystemLocale(cls, choice.language, system->locale);
        engine = std::move(system);
    } else {
        auto neural = std::make_unique<KRSpeechToTextNeuralRecognizer>(source, this);
        neural->language = choice.neuralLanguage;
        engine = std::move(neural);
    }
    const int result = engine->Recognize(this);
    engine.reset();
    if (result == 2) {
        if (listener.load())
            PostPending(kPendingEnded);
        return;
    }
    if (result == 1) {
        PostPending(kPendingFinished);
        return;
    }
    if (result != 0)
        return;
    bool filled = false;
    {
        LLockGuard guard(phrasesLock_);
        filled = AddGapPhrases(phrases_.get(), SoundLengthMs(sound_), StopRequested, this);
    }
    if (filled)
        if (KRSpeechToTextListener* l = listener.load())
            l->rebuild = true;
    // A last moment for the view before the finish is reported.
    while (Sleep(1000) != 0 && !IsCancelled()) {
    }
    if (listener.load())
        PostPending(kPendingFinished);
}

void KRSpeechToTextWorker::OnNotify()
{
    KRSpeechToTextListener* l = listener.load();
    if (!l)
        return;
    switch (pending_.load()) {
    case kPendingPhrase:
        l->PhraseAdded("", 0, 0);
        break;
    case kPendingFinished:
        l->RecognitionFinished();
        break;
    case kPendingEnded:
        l->RecognitionEnded();
        break;
    default:
        break;
    }
}
