#pragma once

// The maker's online voices: nine Elite voices of its own speech server and
// nine Premium voices of its online speech service. Both exchanges go over
// HTTPS with a verified certificate to hosts taken from the settings
// ("Servers"/"SpeechServer", "Servers"/"SpeechService"). Window-free: the
// progress windows and message boxes are the caller's.

#include <cstddef>
#include <cstdint>
#include <string>

class LTaskContext;

struct EliteVoice
{
    const char* name;
    int32_t serviceId;
};
constexpr int kEliteVoiceCount = 9;
extern const EliteVoice kEliteVoices[kEliteVoiceCount];

constexpr int kPremiumVoiceCount = 9;
// "Premium Alloy" ...; the list text of a Premium voice.
const char* PremiumVoiceLabel(int index);
// The name sent to the service ("alloy" ...); empty outside 0..8.
void GetPremiumVoiceName(int index, char out[260]);
constexpr int kPremiumOnyxIndex = 3;

constexpr size_t kEliteTextLimit = 5000;
constexpr size_t kPremiumTextLimit = 4096;
extern const char* const kSpeechSampleSentence;

// Text to speech by an Elite voice into outputPath (WAV). 0 done, 1
// cancelled, 2 failed: a text outside 1..5000 bytes, a failed exchange, a
// status other than 200 or an empty answer. An answer is kept per (service
// id, text) for the process: the same request again is served from the copy.
int SynthesizeWithEliteVoice(LTaskContext* task, const char* text, size_t length, int32_t serviceId,
                             const char* outputPath);
// Forgets the kept answers (their files stay for the exit's clean-up).
void ClearEliteSpeechCache();
// Tells the program of each file kept for the cache, so it can delete it at
// exit; null: nobody is told.
void SetEliteCacheFileHook(void (*hook)(const char* path));

// What a Premium request came to; the caller shows the messages.
enum class PremiumSpeechOutcome
{
    kDone,
    kTooLong,      // nothing was sent
    kNoConnection, // "Can't connect with server"
    kFailed,       // "Speech can't be generated right now."
    kCancelled,
};

// The request's body: "voice", "model", "preview" (only when previewing),
// "text" (the sample sentence when previewing), "product_name", "tool_name".
std::string BuildPremiumSpeechRequest(const char* voiceName, const char* text, bool preview);

// Text to speech by a Premium voice (0..8) into outputPath (MP3). The answer
// becomes the file only when it looks like MP3 (an ID3 tag or a frame sync):
// an error report or any other page never stands in for speech.
// errorCode: the "errorcode" of a JSON error report, else 0 (may be null).
PremiumSpeechOutcome SynthesizeWithPremiumVoice(LTaskContext* task, int voiceIndex, const char* text, size_t length,
                                                bool preview, const char* outputPath, int64_t* errorCode);

// Whether bytes begin like an MP3 file.
bool LooksLikeMp3(const void* bytes, size_t length);
