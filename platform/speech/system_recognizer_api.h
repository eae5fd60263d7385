#pragma once

// The system recognizer component's interface: a shared library loaded at
// run time that exports one C factory, kSystemRecognizerFactory, answering
// the recognizer class. The program polls a recognizer object: it appends
// float samples of one minute, asks to finish, and reads state, text, timed
// segments and errors. Strings answered stay valid until the next call on
// the same object.

#include <cstdint>

extern "C" {

// States of taskState.
enum : int32_t
{
    kRecognizerStarting = 0,
    kRecognizerRunning = 1,
    kRecognizerFinishing = 2,
    kRecognizerCancelling = 3,
    kRecognizerCompleted = 4,
};

// authorizationStatus: authorised.
constexpr int32_t kRecognizerAuthorized = 3;

struct LSystemRecognizerSegment
{
    uint64_t location; // characters into the minute's text
    uint64_t length;   // characters
    double timestamp;  // seconds from the start of the minute's audio
    double duration;   // seconds
};

struct LSystemRecognizerError
{
    int64_t code;
    const char* description; // null: none
    const char* reason;
    const char* suggestion;
};

struct LSystemRecognizerClass
{
    // Class messages. Locales are identifiers ("en-US").
    int32_t (*supportedLocaleCount)();
    const char* (*supportedLocale)(int32_t index);
    // The display name of identifier in the language of locale.
    const char* (*localizedStringForLocaleIdentifier)(const char* locale, const char* identifier);
    int32_t (*authorizationStatus)();
    void (*requestAuthorization)();

    // Null when no recognizer can be made for the locale.
    void* (*initWithLocale)(const char* locale, const char* audioFilePath);
    void (*release)(void* recognizer);
    bool (*isAvailable)(void* recognizer);
    bool (*supportsOnDeviceRecognition)(void* recognizer);
    bool (*startProcessing)(void* recognizer);
    // Interleaved samples (two channels when stereo).
    bool (*appendPCMSamples)(void* recognizer, const float* samples, int64_t frames, int32_t rate, bool stereo,
                             bool isFloat);
    // abandon false: finish the audio given so far.
    void (*stopProcessing)(void* recognizer, bool abandon);
    int32_t (*taskState)(void* recognizer);
    bool (*isProcessingDone)(void* recognizer);
    // True with the error in out.
    bool (*taskError)(void* recognizer, LSystemRecognizerError* out);
    // The minute's plain text, UTF-8.
    const char* (*formattedString)(void* recognizer);
    // The number of segments; at most capacity are copied.
    int64_t (*copySegments)(void* recognizer, LSystemRecognizerSegment* out, int64_t capacity);
    void (*reset)(void* recognizer);
};

using LSystemRecognizerFactory = const LSystemRecognizerClass* (*)();
}

constexpr const char* kSystemRecognizerFactory = "GetSystemRecognizerClass";
