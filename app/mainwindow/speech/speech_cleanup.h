#pragma once

// The shared steps of the speech clean-up commands (Remove filler words,
// Remove repeated phrases, Remove long silences): a fresh recognition of a
// file window's audio when no transcript is at hand, and the found time
// ranges applied under one undo point.

#include "core/text/string_long.h"
#include "neural/transcript/transcript_words.h"

#include <cstdint>

class KREditorFrame;
class KRFileWindow;
class LWindow;
namespace transcript {
struct KRTimeRangeList;
}

// What a fresh recognition gives: the recogniser's text and its segments as
// timed words (byte slices of the text with times in ms), in the form the
// range finders read.
struct KRRecognizedSpeech
{
    KRRecognizedSpeech() = default;
    KRRecognizedSpeech(const KRRecognizedSpeech&) = delete;
    KRRecognizedSpeech& operator=(const KRRecognizedSpeech&) = delete;
    ~KRRecognizedSpeech() { Clear(); }
    void Clear();
    void Append(uint64_t textOffset, uint64_t textLength, int64_t startMs, int64_t endMs);

    LStringLongTemplate<char> text;
    transcript::KRTranscriptWord* words = nullptr;
};

// The system version the engine check reads (the system engine needs 10.15
// or newer); null restores the system's own.
using SpeechSystemVersionSource = void (*)(uint8_t* major, uint8_t* minor);
void SetSpeechSystemVersionSource(SpeechSystemVersionSource source);

// Recognises the window's audio in a progress window over owner titled
// with the command; checkEngine first refuses the system engine on a system too old
// for it. 0 with the words and text in out; anything else ends the command
// without a message of its own.
int RecognizeSpeechForCommand(LWindow& owner, KRFileWindow* window, const char* title, bool checkEngine,
                              KRRecognizedSpeech* out);

// The ranges (ascending, ms) under one undo point named actionName: as
// silence of the same length (keepLength) or cut out. False when the undo
// point could not be made or its commit was refused.
bool ApplySpeechRanges(KREditorFrame& frame, KRFileWindow* window, const transcript::KRTimeRangeList& ranges,
                       bool keepLength, const char* actionName);
