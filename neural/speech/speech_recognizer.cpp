/*
 * Holds the list of timed segments that the recognizers share, and builds the recognizer for a
 * speech command from the user's settings. Segments are added at the tail and taken from the head,
 * with last_ saving a walk on each append. The factory reads the choice, fetches the neural
 * components if they are wanted, and returns either engine configured but not yet run.
 */
#include "neural/speech/speech_recognizer.h"

#include "audio/analysis/speech_engines.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "neural/speech/neural_speech_model.h"
#include "neural/speech/system_speech_recognizer.h"

LSpeechRecognizer::~LSpeechRecognizer()
{
    FreeSegments();
}

void LSpeechRecognizer::AppendSegment(uint64_t textOffset, uint64_t textLength, int64_t startMs, int64_t endMs)
{
    auto* s = new LSpeechSegment;
    s->textOffset = textOffset;
    s->textLength = textLength;
    s->startMs = startMs;
    s->endMs = endMs;
    // last_ is null exactly when the list is empty. As segments is public, code that relinks it
    // directly would break this rule and the next append with it.
    if (last_)
        last_->next = s;
    else
        segments = s;
    last_ = s;
}

LSpeechSegment* LSpeechRecognizer::TakeFirstSegment()
{
    LSpeechSegment* s = segments;
    if (!s)
        return nullptr;
    segments = s->next;
    // Without this, last_ would point at a segment the caller is about to delete.
    if (!segments)
        last_ = nullptr;
    s->next = nullptr;
    return s;
}

void LSpeechRecognizer::DropLastSegment()
{
    if (!segments)
        return;
    // The links run forwards, so the whole list is walked. Since link is the address of the
    // pointer to clear, a single segment needs no special case: link is then &segments, before is
    // null, and both ends become null.
    LSpeechSegment** link = &segments;
    LSpeechSegment* before = nullptr;
    while ((*link)->next) {
        before = *link;
        link = &(*link)->next;
    }
    delete *link;
    *link = nullptr;
    last_ = before;
}

uint64_t LSpeechRecognizer::SegmentCount() const
{
    uint64_t n = 0;
    for (const LSpeechSegment* s = segments; s; s = s->next)
        ++n;
    return n;
}

void LSpeechRecognizer::FreeSegments()
{
    while (LSpeechSegment* s = TakeFirstSegment())
        delete s;
}

LSpeechEngineChoice ReadSpeechEngineChoice()
{
    LSpeechEngineChoice c;
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "SpeechCommand", "EngineML", "", value);
    // An empty setting has the terminator as its first character, which is not '0', so the neural
    // engine is the default.
    c.system = value[0] == '0';
    ReadSettingString(kSettingsCurrentUser, "SpeechCommand", "Speaker", "", c.speaker);
    c.engine = ReadSettingInt("SpeechCommand", "Engine", 0);
    ReadSettingString(kSettingsCurrentUser, "SpeechCommand", "Language", "", c.language);
    c.neuralLanguage = ReadSettingInt("TranscriptDialog", "SpchRecLang", 0);
    return c;
}

int CreateCommandSpeechRecognizer(LTaskContext* task, const LSoundSource& source,
                                  std::unique_ptr<LSpeechRecognizer>* out)
{
    out->reset();
    const LSpeechEngineChoice choice = ReadSpeechEngineChoice();
    // The system engine skips the download. For the neural engine 0 means ready, 1 cancelled, and
    // other values lead to the fallback below.
    const int installed = choice.system ? 0 : DownloadSpeechComponents(task);
    if (installed == 1)
        return 1;
    // Neural components that cannot be had leave the speech to the system engine.
    if (choice.system || installed != 0) {
        if (!choice.system && task)
            task->SetStatusText("Recognizing with the system engine", 0);
        auto rec = std::make_unique<LSystemSpeechRecognizer>(source, nullptr);
        // The recognizer points at its own text member, so this can be set only once it exists.
        // Moving the unique_ptr into out does not move the object, and the pointer stays good.
        rec->textOutput = &rec->ownedText;
        snprintf(rec->speaker, sizeof rec->speaker, "%s", choice.speaker);
        rec->engine = choice.engine;
        const LSystemRecognizerClass* cls = nullptr;
        // Without the component the locale stays "en-US"; the run reports why.
        if (*choice.language && LoadSystemRecognizerClass(nullptr, &cls) == 0)
            ChooseSystemLocale(cls, choice.language, rec->locale);
        *out = std::move(rec);
        return 0;
    }
    auto rec = std::make_unique<LNeuralSpeechRecognizer>(source);
    rec->language = choice.neuralLanguage;
    *out = std::move(rec);
    return 0;
}
