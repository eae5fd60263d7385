#pragma once

// The scripted stand-in for the system recognizer component: a shared
// library behind the same factory that replays minutes from a script (text,
// segments, errors) and logs what the program sent it.

#include "platform/speech/system_recognizer_api.h"

#include <cstdint>

struct ScriptedMinute
{
    const char* text = "";
    LSystemRecognizerSegment segments[8] = {};
    int segmentCount = 0;
    int64_t errorCode = 0; // raised instead of completing while errorsLeft > 0
    int errorsLeft = 0;
    const char* suggestion = nullptr;
};

struct ScriptedRecognizerScript
{
    ScriptedMinute minutes[8];
    int minuteCount = 0;
    bool authorized = true;
    bool available = true;
    bool onDevice = true;
    bool createFails = false;
    // Called on the recognizing thread as the program lets go of the
    // recognizer, after its last text: a test holds the program there.
    void (*onRelease)() = nullptr;
};

struct ScriptedRecognizerLog
{
    int starts = 0;
    int resets = 0;
    int abandons = 0;
    int authorizationRequests = 0;
    int completedMinutes = 0;
    int64_t framesPerMinute[16] = {}; // frames appended in each completed minute
    int32_t rate = 0;
    bool stereo = false;
    char locale[64] = {};
};

using SetScriptedRecognizerFn = void (*)(const ScriptedRecognizerScript* script);
using GetScriptedRecognizerLogFn = const ScriptedRecognizerLog* (*)();
