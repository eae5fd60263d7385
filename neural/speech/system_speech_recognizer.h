#pragma once

// The system engine: a recognizer component loaded at run time (on Linux
// our own library over the system's speech recognizer and its US-English
// model) is fed the audio one minute at a time and polled for its state,
// text and timed segments, which become this recognizer's text and segments:
// one segment per group of up to four recognised words at most 0.5 s apart.

#include "neural/speech/speech_recognizer.h"
#include "platform/speech/system_recognizer_api.h"

#include <string>

// The component's path, installed when missing; false when it cannot be had.
using LSystemRecognizerInstaller = bool (*)(LTaskContext* task, std::string& path);
void SetSystemRecognizerInstaller(LSystemRecognizerInstaller installer);

// The rate the engine works at; the audio reaches it at this rate.
inline constexpr int32_t kSystemRecognizerRate = 16000;
// What the engine is fed of a source: at its rate, band-limited by the
// program's resampler, in one or two channels (the engine averages two).
LSoundSource RecognizerInput(LSoundSource source);

// 0 with the class, 1 cancelled, 2 failed (reported through the task).
int LoadSystemRecognizerClass(LTaskContext* task, const LSystemRecognizerClass** cls);

// The supported locale whose own display name equals languageName, else
// "en-US"; at most 259 characters.
void ChooseSystemLocale(const LSystemRecognizerClass* cls, const char* languageName, char out[260]);

class LSystemSpeechRecognizer : public LSpeechRecognizer
{
public:
    // textOut null: neither text nor segments are recorded.
    LSystemSpeechRecognizer(const LSoundSource& source, LStringLongTemplate<char>* textOut);

    int Recognize(LTaskContext* task) override;
    void GetText(LStringLongTemplate<char>& out) override;
    // Each minute's complete text while reportMinutes is set.
    virtual void OnMinute(const char* text, int64_t startMs, int64_t durationMs);
    virtual int ClearState();

    char audioFilePath[260] = {}; // set: the source is opened from this file first
    LSoundSource source;
    LStringLongTemplate<char>* textOutput;
    char speaker[260] = {};
    int32_t engine = 0;
    char locale[260] = "en-US";
    bool reportMinutes = false;
    bool finishing = false;
    // The text a command's recognizer records into (textOutput points here).
    LStringLongTemplate<char> ownedText;

private:
    struct RunState
    {
        uint64_t minute = 1;
        int64_t minuteStartMs = 0;
        int64_t minuteEndMs = 60000;
        uint64_t charOffset = 0;
        std::string previousText;
        std::string lastShown;
    };
    void SetText(const std::string& text);
    // Groups the minute's segments; true when an entry was made.
    bool AddGroups(const LSystemRecognizerSegment* segs, int64_t count, const RunState& run);

    std::string text_;
};
