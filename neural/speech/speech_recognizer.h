#pragma once

// Speech to timed text behind one interface: the editor's own networks
// (LNeuralSpeechModel) or the system recognizer component
// (LSystemSpeechRecognizer). A recognizer is built over a stream, run once
// and destroyed; its text is one UTF-8 string and every segment is a byte
// slice of it with a time range in milliseconds.

#include "audio/stream/sound_source.h"
#include "core/text/string_long.h"

#include <cstdint>
#include <memory>

class LTaskContext;

struct LSpeechSegment
{
    LSpeechSegment* next = nullptr;
    uint64_t textOffset = 0; // bytes into the recognizer's text
    uint64_t textLength = 0; // bytes
    int64_t startMs = 0;
    int64_t endMs = 0;
};

class LSpeechRecognizer
{
public:
    LSpeechRecognizer() = default;
    LSpeechRecognizer(const LSpeechRecognizer&) = delete;
    LSpeechRecognizer& operator=(const LSpeechRecognizer&) = delete;
    // Frees every segment.
    virtual ~LSpeechRecognizer();

    // 0 done, 1 cancelled, 2 failed; segments made before a failure stay.
    virtual int Recognize(LTaskContext* task) = 0;
    // The whole recognised text (cleared by an engine that holds none).
    virtual void GetText(LStringLongTemplate<char>& out) = 0;

    // Appended at the tail, in recognition order.
    void AppendSegment(uint64_t textOffset, uint64_t textLength, int64_t startMs, int64_t endMs);
    // Unlinks and returns the first segment (the caller deletes it).
    LSpeechSegment* TakeFirstSegment();
    // Frees the last segment (nothing when there is none).
    void DropLastSegment();
    uint64_t SegmentCount() const;
    void FreeSegments();

    LSpeechSegment* segments = nullptr;

private:
    LSpeechSegment* last_ = nullptr;
};

// How the speech commands choose their engine: "SpeechCommand"/"EngineML"
// beginning with '0' is the system engine, anything else (empty too) the
// neural one.
struct LSpeechEngineChoice
{
    bool system = false;
    char speaker[260] = {};    // "SpeechCommand"/"Speaker"
    int32_t engine = 0;        // "SpeechCommand"/"Engine"
    char language[260] = {};   // "SpeechCommand"/"Language": a locale's display name
    int32_t neuralLanguage = 0; // "TranscriptDialog"/"SpchRecLang"
};
LSpeechEngineChoice ReadSpeechEngineChoice();

// The recognizer a speech command runs over source. The neural engine needs
// its components first: when they cannot be installed the system engine
// takes over; a cancel returns 1 and builds nothing. 0 with the recognizer
// in out.
int CreateCommandSpeechRecognizer(LTaskContext* task, const LSoundSource& source,
                                  std::unique_ptr<LSpeechRecognizer>* out);
