#pragma once

// The installed voices in the order the Synthesize Speech dialog lists them,
// and synthesis of text with one of them into a 16-bit WAV file. Window-free:
// the progress windows around both belong to the caller.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LTaskContext;

// One voice while the list is built; name falls back to the identifier.
struct SpeechVoiceRecord
{
    std::string id;
    std::string name;
    std::string locale;
};

// The identifiers in display order: English voices, then those of the
// preferred language (when it is not English), then every voice again.
struct SpeechVoiceList
{
    std::vector<std::string> ids;
    uint32_t englishCount = 0;
    uint32_t preferredCount = 0;
};

// The user's preferred language as "de-de": the first of $LANGUAGE, else the
// locale of messages (codeset and modifier cut off), "_" as "-", lower case.
std::string PreferredSpeechLanguage();

// Sorts the records by name ignoring case and orders them into the three
// sections. progress(fraction, line) may be empty; cancelled() is asked
// between steps: true discards the list (false answered, counts zero).
bool OrderSpeechVoices(std::vector<SpeechVoiceRecord> records, const std::string& preferredLanguage,
                       SpeechVoiceList* out, const std::function<bool()>& cancelled,
                       const std::function<void(double, const char*)>& progress);

// The installed voices as records, fetched on a thread of their own while the
// task waits in 50 ms slices with its cancel test. 0 done, 1 cancelled (the
// fetch is waited for all the same), 2 no voices.
int FetchSpeechVoiceRecords(LTaskContext* task, std::vector<SpeechVoiceRecord>* out);

// The process-wide list, built once: null until installed.
const SpeechVoiceList* GetSpeechVoiceList();
// Keeps the first list installed; later ones are ignored.
void InstallSpeechVoiceList(SpeechVoiceList list);
// Builds and installs the list under the task ("Building voice list..."):
// 0 done (also when it already existed), 1 cancelled, 2 no voices.
int BuildSpeechVoiceList(LTaskContext* task);

// False with an empty name for an index outside the list; else the voice's
// display name (name and language in brackets).
bool GetSpeechVoiceDisplayName(int32_t index, std::string* out);

// One synthesis with an installed voice.
struct KRSpeechJob
{
    std::string text;
    std::string outputPath;
    int32_t voiceIndex = 0; // into the speech voice list
    uint8_t flag = 0;
};

constexpr int kSpeechWordsPerMinute = 180;

// Speaks the text into a private temporary AIFF of the caches folder, checks
// it and writes it to the job's path as 16-bit dithered WAV. 0 done, 1
// cancelled, 2 failed (the reason reported through the task). No temporary
// file is left on any path.
int SynthesizeWithSystemVoice(LTaskContext* task, const KRSpeechJob* job);

// Messages reported through the task.
extern const char* const kSpeechFailedText;
