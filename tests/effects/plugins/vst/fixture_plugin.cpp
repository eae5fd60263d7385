// Small VST 2 plug-ins for the host's tests, built as shared objects, one per
// FIXTURE_KIND: 1 a gain with programs and an editor, 2 a plug-in keeping its
// state as program chunks, 3 an effect without inputs, 4 a descriptor with a
// wrong magic, 5 a gain exporting only "main", 6 an instrument without
// inputs that writes a click at each event's frame, 7 a gain that calls the
// host from inside its dispatcher, 8 a gain with a single parameter, 9 a mono
// gain, 10 a gain without replacing processing, 11 an entry point that
// crashes, 12 an entry point that never returns, 13 a library without an
// entry point, 14 a gain named "fixture GAIN" (only the case differs).

#include "tests/effects/plugins/vst/fixture_plugin.h"
#include "effects/plugins/vst/vst2_abi.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#ifndef FIXTURE_KIND
#define FIXTURE_KIND 1
#endif

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Kind 2 has two parameters, kind 8 one and the others three. The count sizes gParams and with it
// the smallest chunk.
constexpr int kParams = FIXTURE_KIND == 2 ? 2 : FIXTURE_KIND == 8 ? 1 : 3;
constexpr int kPrograms = 4;

// Works both ways: the tests read what was recorded here and set fields such as hook, sleepOpcode
// and chunkBytes to steer the plug-in. Create leaves it alone, so its counts run on over repeated
// entry calls.
FixtureLog gLog;
audioMasterCallback gHost = nullptr;
// The one descriptor of this library. Another entry call hands out the same address and resets the
// parameters and program names an earlier caller was using.
AEffect gEffect;
float gParams[kParams];
char gProgramNames[kPrograms][64];
int gProgram = 0;
// Top, left, bottom, right. The origin is not zero, so the size has to come from the differences:
// 340 - 20 wide and 210 - 10 high.
ERect gRect = {10, 20, 210, 340}; // 320 x 200
unsigned char gChunk[256];
int gChunkSize = 0;
int gPending[4096]; // delta frames of the events for the next block
int gPendingCount = 0;
std::thread* gAutomator = nullptr; // never destroyed joinable at exit
std::atomic<bool> gStopAutomator{false};

// Does nothing while gAutomator is set, even if its thread has run to the end. Only StopAutomator
// clears the pointer, so opening the editor again before effClose starts no second run.
void StartAutomator(AEffect* e)
{
    if (gLog.threadAutomations <= 0 || gAutomator)
        return;
    // Copied before the thread starts, so its loop does not read the plain int that a test may
    // change meanwhile.
    const int count = gLog.threadAutomations;
    // An earlier StopAutomator left this true, which would end the new loop before its first call.
    gStopAutomator = false;
    gAutomator = new std::thread([e, count] {
        for (int i = 0; i < count && !gStopAutomator; ++i) {
            gHost(e, audioMasterAutomate, i % kParams, 0, nullptr, 0.5f);
            ++gLog.threadCalls;
            // A hand on a knob, not a flood: the calls span the host's work.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        gLog.threadDone = true;
    });
}

// The flag is raised before the join, otherwise the join would last for the whole run. The thread
// looks at it between calls, so a host call already under way is waited for.
void StopAutomator()
{
    gStopAutomator = true;
    if (gAutomator) {
        gAutomator->join();
        delete gAutomator;
        gAutomator = nullptr;
    }
}

// The flag byte and the values, padded with zeros to what the log asks.
int ChunkBytes()
{
    // For kind 2 the least is 1 + 2 * 4 = 9 bytes. A chunkBytes of 100 gives 100, while 5 or 300
    // gives 9, being below the least or above the 256 bytes of gChunk.
    const int least = 1 + int(sizeof gParams);
    return gLog.chunkBytes > least && gLog.chunkBytes <= int(sizeof gChunk) ? gLog.chunkBytes : least;
}

// Fills the editor's window with one colour, over its own connection.
void PaintEditor(uintptr_t window)
{
    // No window or no display means no painting; effEditOpen still answers 1.
    Display* display = window ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        return;
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, 0xD03020);
    XFillRectangle(display, window, gc, 0, 0, unsigned(gRect.right - gRect.left),
                   unsigned(gRect.bottom - gRect.top));
    XFreeGC(display, gc);
    XSync(display, False);
    XCloseDisplay(display);
}

// Records the call first, then runs the hook, then sleeps, then handles the opcode. A hook
// therefore sees the counts with this call included, but the plug-in's state as it was before.
VstIntPtr Dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // After 512 entries the order is no longer recorded, while the counts below go on.
    if (gLog.sequenceLength < 512)
        gLog.sequence[gLog.sequenceLength++] = opcode;
    if (opcode >= 0 && opcode < 128)
        ++gLog.counts[opcode];
    if (opcode == effMainsChanged && gLog.mainsLength < 64)
        gLog.mains[gLog.mainsLength++] = int(value);
    if (gLog.hook)
        gLog.hook(opcode);
    if (opcode == gLog.sleepOpcode && gLog.sleepMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(gLog.sleepMs));
    switch (opcode) {
    case effClose:
        // The automation thread calls the host with this effect, so it has to be gone before the
        // host hears that the effect is closed.
        StopAutomator();
        return 0;
    case effOpen:
        // Kind 7 calls back while the host is still inside its own effOpen call. For the other
        // kinds the two logged answers stay at -1.
        if (FIXTURE_KIND == 7) {
            gLog.hostCurrentId = gHost(e, audioMasterCurrentId, 0, 0, nullptr, 0);
            gLog.hostTime = gHost(e, audioMasterGetTime, 0, 0, nullptr, 0);
            gHost(e, audioMasterIdle, 0, 0, nullptr, 0);
        }
        return 0;
    case effSetProgram:
        // An index out of range keeps the current program, so gProgram is always a valid index
        // into gProgramNames for the name opcodes.
        if (value >= 0 && value < kPrograms)
            gProgram = int(value);
        return 0;
    case effGetProgram:
        return gProgram;
    case effSetProgramName:
        gLog.lastProgramNameIndex = gProgram;
        // The log keeps up to 259 characters, the program itself only 63. A name of 100 characters
        // is logged whole but comes back from effGetProgramName cut to 63.
        std::snprintf(gLog.lastProgramName, sizeof gLog.lastProgramName, "%s", static_cast<char*>(ptr));
        std::snprintf(gProgramNames[gProgram], sizeof gProgramNames[0], "%s", static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        std::strcpy(static_cast<char*>(ptr), gProgramNames[gProgram]);
        return 0;
    case effGetProgramNameIndexed:
        if (index < 0 || index >= kPrograms)
            return 0;
        std::strcpy(static_cast<char*>(ptr), gProgramNames[index]);
        return 1;
    case effGetParamName:
        // Nine bytes are eight characters and the terminator: "Param 10" just fits.
        std::snprintf(static_cast<char*>(ptr), 9, "Param %d", int(index));
        return 0;
    case effGetParamLabel:
        std::strcpy(static_cast<char*>(ptr), index == 0 ? "x" : "dB");
        return 0;
    case effGetParamDisplay:
        // For an index out of range the host's buffer is left as it was.
        if (index >= 0 && index < kParams)
            std::snprintf(static_cast<char*>(ptr), 9, "%.2f", double(gParams[index]));
        return 0;
    case effSetSampleRate:
        gLog.sampleRate = opt;
        return 0;
    case effSetBlockSize:
        gLog.blockSize = value;
        return 0;
    case effEditOpen:
        gLog.editorOpenedOn = reinterpret_cast<intptr_t>(ptr);
        PaintEditor(reinterpret_cast<uintptr_t>(ptr));
        StartAutomator(e);
        return 1;
    case effEditClose:
        gLog.editorClosedOn = reinterpret_cast<intptr_t>(ptr);
        return 0;
    case effEditIdle:
        // A negative value turns this off. Unlike the automation thread, this report comes from
        // the thread that sent effEditIdle, inside that call.
        if (gLog.automateOnIdle >= 0)
            gHost(e, audioMasterAutomate, gLog.automateOnIdle, 0, nullptr, 0.5f);
        return 0;
    case effEditGetRect:
        *static_cast<ERect**>(ptr) = &gRect;
        return 1;
    case effGetChunk:
        if (FIXTURE_KIND != 2)
            return 0;
        // Clearing first makes the padding behind the values zero. The host gets a pointer to
        // gChunk itself, so the bytes hold only until the next effGetChunk overwrites them.
        std::memset(gChunk, 0, sizeof gChunk);
        gChunk[0] = uint8_t(index); // which form was asked
        std::memcpy(gChunk + 1, gParams, sizeof gParams);
        gChunkSize = ChunkBytes();
        *static_cast<void**>(ptr) = gChunk;
        return gChunkSize;
    case effSetChunk:
        // Only a chunk of exactly the present size is taken, and its flag byte is skipped. With
        // chunkBytes at 100, a chunk of 9 bytes changes nothing; the answer is 0 either way.
        if (FIXTURE_KIND == 2 && value == VstIntPtr(ChunkBytes()))
            std::memcpy(gParams, static_cast<unsigned char*>(ptr) + 1, sizeof gParams);
        return 0;
    case effGetEffectName:
        // The refusal leaves the host's buffer unwritten.
        if (gLog.refuseName)
            return -1;
        std::strcpy(static_cast<char*>(ptr), FIXTURE_KIND == 2    ? "Fixture Chunks"
                                             : FIXTURE_KIND == 14 ? "fixture GAIN"
                                                                  : "Fixture Gain");
        return 1;
    case effCanDo:
        return std::strcmp(static_cast<char*>(ptr), "receiveVstMidiEvent") == 0 ? gLog.canDoAnswer : 0;
    case effStartProcess:
    case effStopProcess:
        return 1;
    // Events arrive ahead of the block they belong to. processCalls goes up at the start of each
    // block, so its value here is that block's index from zero: events sent before the first block
    // are logged with 0.
    case effProcessEvents: {
        ++gLog.eventLists;
        auto* list = static_cast<VstEvents*>(ptr);
        for (int i = 0; list && i < list->numEvents; ++i) {
            auto* m = reinterpret_cast<VstMidiEvent*>(list->events[i]);
            if (gPendingCount < 4096)
                gPending[gPendingCount++] = m->deltaFrames;
            if (gLog.eventCount < 4096) {
                gLog.eventBlock[gLog.eventCount] = gLog.processCalls;
                gLog.eventDelta[gLog.eventCount] = m->deltaFrames;
                std::memcpy(gLog.eventBytes[gLog.eventCount], m->midiData, 3);
                ++gLog.eventCount;
            }
        }
        return 1;
    }
    default:
        return 0;
    }
}

void SetParameter(AEffect*, VstInt32 index, float v)
{
    if (index >= 0 && index < kParams)
        gParams[index] = v;
}

float GetParameter(AEffect*, VstInt32 index)
{
    return index >= 0 && index < kParams ? gParams[index] : 0.0f;
}

void ProcessReplacing(AEffect* e, float** in, float** out, VstInt32 frames)
{
    ++gLog.processCalls;
    if (frames > gLog.maxFrames)
        gLog.maxFrames = frames;
    // If the host gives no time record, the fields keep what an earlier block stored.
    if (auto* t = reinterpret_cast<VstTimeInfo*>(gHost(e, audioMasterGetTime, 0, 0, nullptr, 0))) {
        gLog.timeSamplePos = t->samplePos;
        gLog.timeSampleRate = t->sampleRate;
        gLog.timeTempo = t->tempo;
        gLog.timeNumerator = t->timeSigNumerator;
        gLog.timeDenominator = t->timeSigDenominator;
        gLog.timeSmpteRate = t->smpteFrameRate;
        gLog.timeFlags = t->flags;
    }
    // The output is cleared before the clicks are added, so two events on one frame give 2.0. The
    // list is emptied only after the last channel, which gives every channel the same clicks. An
    // event beyond the block, such as delta 600 in 512 frames, is dropped and not carried over.
    if (FIXTURE_KIND == 6) {
        for (int c = 0; c < e->numOutputs; ++c) {
            for (int i = 0; i < frames; ++i)
                out[c][i] = 0.0f;
            for (int k = 0; k < gPendingCount; ++k)
                if (gPending[k] >= 0 && gPending[k] < frames)
                    out[c][gPending[k]] += 1.0f;
        }
        gPendingCount = 0;
        return;
    }
    // The gain is twice parameter 0, so the initial 0.5 passes the sound unchanged and 0.25 halves
    // it. An output without a matching input is silent, as are both outputs of kind 3.
    for (int c = 0; c < e->numOutputs; ++c)
        for (int i = 0; i < frames; ++i)
            out[c][i] = (e->numInputs > c ? in[c][i] : 0.0f) * gParams[0] * 2.0f;
}

AEffect* Create(audioMasterCallback host)
{
    ++gLog.entryCalls;
    gHost = host;
    // The host is asked before the descriptor is filled, with a null effect, so it must answer
    // audioMasterVersion without knowing the plug-in.
    gLog.hostVersion = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0);
    std::memset(&gEffect, 0, sizeof gEffect);
    gEffect.magic = FIXTURE_KIND == 4 ? 0x12345678 : kEffectMagic;
    gEffect.dispatcher = &Dispatcher;
    gEffect.setParameter = &SetParameter;
    gEffect.getParameter = &GetParameter;
    gEffect.processReplacing = &ProcessReplacing;
    gEffect.numPrograms = kPrograms;
    gEffect.numParams = kParams;
    gEffect.numInputs = FIXTURE_KIND == 3 || FIXTURE_KIND == 6 ? 0 : FIXTURE_KIND == 9 ? 1 : 2;
    gEffect.numOutputs = FIXTURE_KIND == 9 ? 1 : 2;
    gEffect.flags = (FIXTURE_KIND == 10 ? 0 : effFlagsCanReplacing) | effFlagsHasEditor;
    if (FIXTURE_KIND == 2)
        gEffect.flags |= effFlagsProgramChunks;
    if (FIXTURE_KIND == 6) {
        gEffect.flags |= effFlagsIsSynth;
        gLog.canDoAnswer = 1;
    }
    gEffect.uniqueID = 0x46697847; // "FixG"
    // Differs by kind, such as 1007 for kind 7, though most kinds share one name.
    gEffect.version = 1000 + FIXTURE_KIND;
    gParams[0] = 0.5f;
    for (int i = 1; i < kParams; ++i)
        gParams[i] = 0.25f * float(i);
    for (int p = 0; p < kPrograms; ++p)
        std::snprintf(gProgramNames[p], sizeof gProgramNames[p], "Program %d", p);
    gProgram = 0;
    // Plug-ins set these for themselves; the host must clear them.
    gEffect.resvd1 = 77;
    gEffect.resvd2 = 78;
    return &gEffect;
}

} // namespace

#if FIXTURE_KIND == 5
// Exported under the older entry name only.
FIXTURE_EXPORT AEffect* FixtureOlderMain(audioMasterCallback host) __asm__("main");
// The declaration above sets only the linker's name. C++ reserves a function called main for the
// program's own start, so the code itself uses another name.
FIXTURE_EXPORT AEffect* FixtureOlderMain(audioMasterCallback host)
{
    return Create(host);
}
#elif FIXTURE_KIND == 11
FIXTURE_EXPORT AEffect* VSTPluginMain(audioMasterCallback)
{
    // volatile keeps the compiler from dropping the store. Should the write not fault, the trap
    // below still ends the process.
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    __builtin_trap();
}
#elif FIXTURE_KIND == 12
FIXTURE_EXPORT AEffect* VSTPluginMain(audioMasterCallback)
{
    // Sleeping in the loop keeps the waiting thread from using up a core.
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
#elif FIXTURE_KIND == 13
// No entry point at all.
FIXTURE_EXPORT int fixture_not_an_entry()
{
    return 13;
}
#else
FIXTURE_EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    return Create(host);
}
#endif

// extern "C" keeps the name unmangled for dlsym. The pointer is good only while the library stays
// loaded.
FIXTURE_EXPORT FixtureLog* fixture_log()
{
    return &gLog;
}
