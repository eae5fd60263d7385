/*
 * Drives espeak-ng, whose state belongs to the whole process, and puts voice and language names
 * into readable form. The library starts on first need, under gEngineMutex, from either the voice
 * listing or Create. Speak gives the library a raw pointer to the current Utterance; SynthCallback
 * gets it back with the events and passes samples to the sink and the end to the delegate. Stop
 * has to run its steps in order before that Utterance may go. The locale functions work on text
 * alone, while display names also need the iso-codes table.
 */
#include "platform/speech/speech_synth.h"

#include <espeak-ng/speak_lib.h>

#include <libintl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace platform {
namespace speech {

namespace {

// Guards the three variables below. StartEngine takes no lock itself: its callers hold this one.
std::mutex gEngineMutex;
bool gStarted = false;
int gRate = 0;
bool gInUse = false;

// Starts the library once in retrieval mode (no audio device).
bool StartEngine()
{
    // gStarted is set whatever the outcome, so a failed start is not tried again:
    // espeak_Initialize answers the sample rate or a negative error, and with that kept in gRate
    // later calls answer false too.
    if (!gStarted) {
        gRate = espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, 0, nullptr, 0);
        gStarted = true;
    }
    return gRate > 0;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Normalised(const std::string& locale)
{
    std::string s = Lower(locale);
    std::replace(s.begin(), s.end(), '_', '-');
    return s;
}

// The ISO 639 names by code (two- and three-letter), read once.
const std::map<std::string, std::string>& LanguageNames()
{
    static std::map<std::string, std::string> names;
    static std::once_flag once;
    std::call_once(once, [] {
        FILE* f = fopen("/usr/share/iso-codes/json/iso_639-3.json", "rb");
        if (!f)
            return;
        std::string text;
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        fclose(f);
        // A flat list of objects of string fields: enough to read them here.
        size_t at = 0;
        while ((at = text.find('{', at)) != std::string::npos) {
            const size_t end = text.find('}', at);
            if (end == std::string::npos)
                break;
            std::map<std::string, std::string> fields;
            size_t p = at;
            while (true) {
                // Four quotes bound a pair: in "name": "English", k0 and k1 enclose the key, v0
                // and v1 the value. A pair reaching past the closing brace ends the object.
                const size_t k0 = text.find('"', p);
                if (k0 == std::string::npos || k0 > end)
                    break;
                const size_t k1 = text.find('"', k0 + 1);
                const size_t v0 = text.find('"', k1 + 1);
                const size_t v1 = v0 == std::string::npos ? v0 : text.find('"', v0 + 1);
                if (v1 == std::string::npos || v1 > end)
                    break;
                fields[text.substr(k0 + 1, k1 - k0 - 1)] = text.substr(v0 + 1, v1 - v0 - 1);
                p = v1 + 1;
            }
            const std::string& name = fields["name"];
            if (!name.empty()) {
                if (!fields["alpha_2"].empty())
                    names.emplace(fields["alpha_2"], name);
                if (!fields["alpha_3"].empty())
                    names.emplace(fields["alpha_3"], name);
            }
            at = end + 1;
        }
    });
    return names;
}

} // namespace

std::vector<Voice> ListVoices()
{
    std::lock_guard<std::mutex> hold(gEngineMutex);
    std::vector<Voice> voices;
    if (!StartEngine())
        return voices;
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (; list && *list; list++) {
        const espeak_VOICE& v = **list;
        Voice voice;
        voice.identifier = v.identifier ? v.identifier : "";
        voice.hasName = v.name != nullptr;
        voice.name = v.name ? v.name : "";
        // A priority byte, then the first language.
        if (v.languages && v.languages[0])
            voice.locale = v.languages + 1;
        voices.push_back(std::move(voice));
    }
    return voices;
}

int CompareVoicesByName(const Voice& a, const Voice& b)
{
    const int c = strcasecmp(a.hasName ? a.name.c_str() : "", b.hasName ? b.name.c_str() : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string VoiceLocaleLanguage(const std::string& locale)
{
    const std::string s = Normalised(locale);
    return s.substr(0, s.find('-'));
}

std::string VoiceLocaleRegion(const std::string& locale)
{
    const std::string s = Normalised(locale);
    const size_t first = s.find('-');
    if (first == std::string::npos)
        return std::string();
    // "en-us" has no second hyphen: the count is then worked out from npos and substr clips it,
    // giving "us". "zh-hant-tw" has hyphens at 2 and 7, so 7 - 2 - 1 = 4 characters give "hant".
    return s.substr(first + 1, s.find('-', first + 1) - first - 1);
}

bool VoiceLocalesMatch(const std::string& a, const std::string& b)
{
    const std::string la = VoiceLocaleLanguage(a), lb = VoiceLocaleLanguage(b);
    if (la.empty() || lb.empty() || la != lb)
        return false;
    const std::string ra = VoiceLocaleRegion(a), rb = VoiceLocaleRegion(b);
    return ra.empty() || rb.empty() || ra == rb;
}

std::string LanguageDisplayName(const std::string& code)
{
    const auto& names = LanguageNames();
    const auto it = names.find(Lower(code));
    if (it == names.end())
        return std::string();
    // The English name is the message key, and dgettext answers it unchanged when there is no
    // translation.
    return dgettext("iso_639-3", it->second.c_str());
}

// With English messages "Anna" with "de" becomes "Anna [German]"; "English (America)" with "en-us"
// stays as it is.
std::string VoiceDisplayName(const std::string& name, const std::string& locale)
{
    const std::string code = VoiceLocaleLanguage(locale);
    const std::string language = code.empty() ? std::string() : LanguageDisplayName(code);
    if (language.empty() || Lower(name).find(Lower(language)) != std::string::npos)
        return name;
    return name + " [" + language + "]";
}

std::string GetVoiceDisplayName(const char* identifier)
{
    if (!identifier)
        return std::string();
    for (const Voice& v : ListVoices())
        if (v.identifier == identifier)
            return v.hasName ? VoiceDisplayName(v.name, v.locale) : std::string();
    return std::string();
}

void LSpeechSynthesizerDelegate::speechSynthesizerDidFinishSpeaking() const
{
    if (fd_ < 0)
        return;
    const char byte = 1;
    while (write(fd_, &byte, 1) < 0 && errno == EINTR) {
    }
}

// The library keeps only a raw pointer to this, so it must outlive the synthesis. cancelled is
// atomic because Stop sets it while the callback may be reading it on the synthesiser's thread.
struct SpeechSynthesizer::Utterance
{
    SampleSink sink;
    const LSpeechSynthesizerDelegate* delegate = nullptr;
    std::atomic<bool> cancelled{false};
};

namespace {

int SynthCallback(short* wav, int count, espeak_EVENT* events)
{
    auto* u = events ? static_cast<SpeechSynthesizer::Utterance*>(events->user_data) : nullptr;
    // A cancelled utterance gives neither samples nor an end signal, which keeps the stop inside
    // Speak silent.
    if (!u || u->cancelled)
        return 0;
    if (wav && count > 0 && u->sink)
        u->sink(wav, count);
    for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; e++)
        if (e->type == espeakEVENT_MSG_TERMINATED && u->delegate)
            u->delegate->speechSynthesizerDidFinishSpeaking();
    return 0;
}

} // namespace

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::Create()
{
    // The lock covers both the test and the setting of gInUse, so two threads cannot both get an
    // object.
    std::lock_guard<std::mutex> hold(gEngineMutex);
    if (gInUse || !StartEngine())
        return nullptr;
    gInUse = true;
    espeak_SetSynthCallback(&SynthCallback);
    std::unique_ptr<SpeechSynthesizer> s(new SpeechSynthesizer);
    s->rate_ = gRate;
    return s;
}

SpeechSynthesizer::~SpeechSynthesizer()
{
    // The engine must be idle before gInUse is cleared, or the next Create could succeed while
    // this object's speech still runs.
    Stop();
    std::lock_guard<std::mutex> hold(gEngineMutex);
    gInUse = false;
}

bool SpeechSynthesizer::SetVoice(const std::string& identifier)
{
    return espeak_SetVoiceByName(identifier.c_str()) == EE_OK;
}

bool SpeechSynthesizer::SetWordsPerMinute(int words)
{
    return espeak_SetParameter(espeakRATE, words, 0) == EE_OK;
}

bool SpeechSynthesizer::Speak(const std::string& text, SampleSink sink,
                              const LSpeechSynthesizerDelegate* delegate)
{
    Stop();
    current_.reset(new Utterance);
    current_->sink = std::move(sink);
    current_->delegate = delegate;
    // The size counts the closing zero. A failed call leaves current_ set; the next Stop clears
    // it.
    return espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                        current_.get()) == EE_OK;
}

void SpeechSynthesizer::Stop()
{
    if (!current_)
        return;
    // The flag goes first so that later callbacks do nothing, then the queue is dropped and the
    // wait lets a running callback return. Freeing the Utterance earlier would leave the library a
    // dangling pointer.
    current_->cancelled = true;
    espeak_Cancel();
    espeak_Synchronize();
    current_.reset();
}

} // namespace speech
} // namespace platform
