#pragma once

// Text to speech through espeak-ng: the list of voices, their display names,
// matching voice locales, and a synthesiser that hands out the samples of
// what it speaks and signals the end of speaking through a pipe. No espeak-ng
// type crosses this header.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace speech {

struct Voice
{
    std::string identifier;
    bool hasName = false;
    std::string name;
    std::string locale; // the voice's first language, as "en-us"
};

// The installed voices; empty when the synthesiser cannot start.
std::vector<Voice> ListVoices();

// Ordering by name ignoring case (an absent name counts as empty): -1, 0, 1.
int CompareVoicesByName(const Voice& a, const Voice& b);

// The locale's language and region: lower-cased with underscores as
// hyphens, the first and second hyphen-separated parts (no region without
// a hyphen).
std::string VoiceLocaleLanguage(const std::string& locale);
std::string VoiceLocaleRegion(const std::string& locale);
// Equal languages (neither empty), and equal regions unless either has none.
bool VoiceLocalesMatch(const std::string& a, const std::string& b);

// The language's name in the current locale's messages ("English" for "en"
// in English), from the ISO 639 tables; empty for an unknown code.
std::string LanguageDisplayName(const std::string& code);
// The name, with the language's display name in brackets after it unless
// the name already holds it (ignoring case) or the locale names no known
// language.
std::string VoiceDisplayName(const std::string& name, const std::string& locale);
// The display name of an installed voice; empty when there is no such voice
// or it has no name.
std::string GetVoiceDisplayName(const char* identifier);

// Tells a waiting thread that speaking has ended: one byte to the pipe's
// write end (none when the descriptor is -1).
class LSpeechSynthesizerDelegate
{
public:
    explicit LSpeechSynthesizerDelegate(int signalWriteFd) : fd_(signalWriteFd) {}
    void speechSynthesizerDidFinishSpeaking() const;

private:
    int fd_;
};

// One at a time in a process (espeak-ng keeps global state): Create answers
// null while another exists or when the library does not start.
class SpeechSynthesizer
{
public:
    // 16-bit mono samples as they are made, on the synthesiser's thread.
    using SampleSink = std::function<void(const int16_t* samples, int count)>;

    static std::unique_ptr<SpeechSynthesizer> Create();
    ~SpeechSynthesizer();
    SpeechSynthesizer(const SpeechSynthesizer&) = delete;
    SpeechSynthesizer& operator=(const SpeechSynthesizer&) = delete;

    int SampleRate() const { return rate_; }
    bool SetVoice(const std::string& identifier);
    // The speaking rate of what is spoken next.
    bool SetWordsPerMinute(int words);
    // Starts speaking and returns; the delegate (may be null) is told at the
    // end. Speaking already under way is stopped first, without a signal.
    bool Speak(const std::string& text, SampleSink sink, const LSpeechSynthesizerDelegate* delegate);
    // Stops and waits until the synthesiser is idle.
    void Stop();

    struct Utterance;

private:
    SpeechSynthesizer() = default;
    int rate_ = 0;
    std::unique_ptr<Utterance> current_;
};

} // namespace speech
} // namespace platform
