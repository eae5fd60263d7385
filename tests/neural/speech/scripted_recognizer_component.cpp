// The stand-in recognizer component (see scripted_recognizer.h). Each minute
// runs: starting, running once audio arrives, finishing when asked to finish,
// then completed two polls later, or the minute's error while it has errors
// left. A reset after a completed minute, or after "no speech", moves to the
// next minute.

#include "scripted_recognizer.h"

#include <cstdio>
#include <cstring>

namespace {

// This is the component's own copy of the script. Polling counts errorsLeft down in it, so the
// caller's script stays as it was and a test sets the script again to start over.
ScriptedRecognizerScript gScript;
ScriptedRecognizerLog gLog;

// The state behind the opaque handle: Init allocates it and Release deletes it. An error is a
// separate flag, not a state, so a failed minute still reports that it is finishing.
struct Recognizer
{
    int minute = 0;
    int32_t state = kRecognizerStarting;
    int finishingPolls = 0;
    bool error = false;
    int64_t frames = 0;
};

// Gives null once the script has run out of minutes. The callers then report empty text, no
// segments and error code 0.
const ScriptedMinute* Current(const Recognizer* r)
{
    return r->minute < gScript.minuteCount ? &gScript.minutes[r->minute] : nullptr;
}

int32_t LocaleCount()
{
    return 2;
}
const char* Locale(int32_t i)
{
    return i == 0 ? "en-US" : i == 1 ? "de-DE" : nullptr;
}
const char* Localized(const char*, const char* id)
{
    if (!id)
        return nullptr;
    return strcmp(id, "en-US") == 0 ? "English (United States)" : strcmp(id, "de-DE") == 0 ? "Deutsch (Deutschland)" : nullptr;
}
int32_t Authorization()
{
    return gScript.authorized ? kRecognizerAuthorized : 2;
}
// The request is only counted; the answer to Authorization stays whatever the script says.
void RequestAuthorization()
{
    ++gLog.authorizationRequests;
}
void* Init(const char* locale, const char*)
{
    if (gScript.createFails)
        return nullptr;
    snprintf(gLog.locale, sizeof gLog.locale, "%s", locale ? locale : "");
    return new Recognizer;
}
// The handle is deleted before the hook runs, so a test that holds the program in the hook does so
// with the recognizer already gone.
void Release(void* p)
{
    delete static_cast<Recognizer*>(p);
    if (gScript.onRelease)
        gScript.onRelease();
}
bool Available(void*)
{
    return gScript.available;
}
bool OnDevice(void*)
{
    return gScript.onDevice;
}
// Clears what belongs to one attempt but keeps the minute number, since only Reset moves between
// minutes.
bool Start(void* p)
{
    auto* r = static_cast<Recognizer*>(p);
    ++gLog.starts;
    r->state = kRecognizerStarting;
    r->finishingPolls = 0;
    r->error = false;
    r->frames = 0;
    return true;
}
bool Append(void* p, const float*, int64_t frames, int32_t rate, bool stereo, bool isFloat)
{
    auto* r = static_cast<Recognizer*>(p);
    // The comparison relies on the starting and running states coming before the finishing one, so
    // audio is refused once a minute has been asked to finish.
    if (!isFloat || r->state > kRecognizerRunning)
        return false;
    r->state = kRecognizerRunning;
    r->frames += frames;
    gLog.rate = rate;
    gLog.stereo = stereo;
    return true;
}
void Stop(void* p, bool abandon)
{
    auto* r = static_cast<Recognizer*>(p);
    if (abandon) {
        ++gLog.abandons;
        r->state = kRecognizerCancelling;
        return;
    }
    // A second request to finish, or one after completion, changes nothing.
    if (r->state <= kRecognizerRunning)
        r->state = kRecognizerFinishing;
}
int32_t State(void* p)
{
    auto* r = static_cast<Recognizer*>(p);
    // The first two polls after the finish request still answer "finishing" and the third decides
    // the outcome. The error flag is tested before the counter, so a failed minute stays put and
    // uses up no further errors until it is reset.
    if (r->state == kRecognizerFinishing && !r->error && ++r->finishingPolls > 2) {
        ScriptedMinute* m = r->minute < gScript.minuteCount ? &gScript.minutes[r->minute] : nullptr;
        if (m && m->errorsLeft > 0) {
            // With errorsLeft at 1, the first attempt at the minute fails and the next one
            // completes.
            --m->errorsLeft;
            r->error = true;
        } else {
            r->state = kRecognizerCompleted;
            // Only the first 16 minutes have their frames stored, while the count below goes on
            // past that.
            if (gLog.completedMinutes < 16)
                gLog.framesPerMinute[gLog.completedMinutes] = r->frames;
            ++gLog.completedMinutes;
        }
    }
    return r->state;
}
bool Done(void* p)
{
    return static_cast<Recognizer*>(p)->state == kRecognizerCompleted;
}
bool Error(void* p, LSystemRecognizerError* out)
{
    auto* r = static_cast<Recognizer*>(p);
    if (!r->error)
        return false;
    const ScriptedMinute* m = Current(r);
    out->code = m ? m->errorCode : 0;
    out->description = "Scripted failure";
    out->reason = nullptr;
    out->suggestion = m ? m->suggestion : nullptr;
    return true;
}
const char* Text(void* p)
{
    auto* r = static_cast<Recognizer*>(p);
    const ScriptedMinute* m = Current(r);
    // The text grows in as the minute is finished.
    return m && r->state >= kRecognizerFinishing ? m->text : "";
}
// Returns the full count whatever was copied: with 3 segments and room for 2, it fills 2 and
// returns 3. A null output just asks for the count.
int64_t Segments(void* p, LSystemRecognizerSegment* out, int64_t capacity)
{
    const ScriptedMinute* m = Current(static_cast<Recognizer*>(p));
    if (!m)
        return 0;
    for (int64_t i = 0; out && i < capacity && i < m->segmentCount; ++i)
        out[i] = m->segments[i];
    return m->segmentCount;
}
void Reset(void* p)
{
    auto* r = static_cast<Recognizer*>(p);
    ++gLog.resets;
    // The minute is looked up before its number changes, because the decision rests on the error
    // code of the minute that just ended. A reset with neither completion nor error stays on the
    // same minute.
    const ScriptedMinute* m = Current(r);
    // After "no speech" the program moves on to the next minute; after any
    // other error it starts again from the beginning.
    if (r->state == kRecognizerCompleted || (r->error && m && m->errorCode == 1110))
        ++r->minute;
    else if (r->error)
        r->minute = 0;
    // The poll and frame counters are left as they are; Start clears them.
    r->state = kRecognizerStarting;
    r->error = false;
}

// The table is filled by position, so the order here must match the members of the class
// structure.
const LSystemRecognizerClass kClass = {LocaleCount, Locale, Localized, Authorization, RequestAuthorization,
                                       Init,        Release, Available, OnDevice,      Start,
                                       Append,      Stop,    State,     Done,          Error,
                                       Text,        Segments, Reset};

} // namespace

extern "C" __attribute__((visibility("default"))) const LSystemRecognizerClass* GetSystemRecognizerClass()
{
    return &kClass;
}

// Copies the script and clears the log. The texts in it remain pointers, so the caller's strings
// must outlive their use here.
extern "C" __attribute__((visibility("default"))) void SetScriptedRecognizer(const ScriptedRecognizerScript* script)
{
    gScript = *script;
    gLog = ScriptedRecognizerLog();
}

// The pointer leads to the live log, so values read through it later include what has happened
// since.
extern "C" __attribute__((visibility("default"))) const ScriptedRecognizerLog* GetScriptedRecognizerLog()
{
    return &gLog;
}
