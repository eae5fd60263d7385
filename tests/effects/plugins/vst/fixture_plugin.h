#pragma once

// What the fixture plug-ins record of the host's calls, read by the tests
// through the exported "fixture_log".

#include <atomic>
#include <cstdint>

struct FixtureLog
{
    int entryCalls = 0;
    int sequence[512] = {}; // dispatcher opcodes in order
    int sequenceLength = 0;
    int counts[128] = {};
    int mains[64] = {}; // the values of effMainsChanged in order
    int mainsLength = 0;
    int lastProgramNameIndex = -1;
    char lastProgramName[260] = {};
    intptr_t hostVersion = -1;   // what the host answered during the entry point
    intptr_t hostCurrentId = -1; // during effOpen
    intptr_t hostTime = -1;      // during effOpen
    float sampleRate = 0;
    intptr_t blockSize = 0;
    // Called from inside the dispatcher with the opcode, before it is handled.
    void (*hook)(int opcode) = nullptr;
    // The dispatcher sleeps this long inside sleepOpcode.
    int sleepOpcode = -1;
    int sleepMs = 0;
    int canDoAnswer = -1;    // for "receiveVstMidiEvent"
    bool refuseName = false; // effGetEffectName answers -1
    int processCalls = 0;
    int maxFrames = 0; // the longest block one processing call was given
    intptr_t editorOpenedOn = 0; // what effEditOpen and effEditClose were given
    intptr_t editorClosedOn = 0;
    int automateOnIdle = -1; // effEditIdle reports this parameter changed
    int chunkBytes = 0;      // chunks padded to this size (0: just the values)
    // The time record asked for inside the last processing call.
    double timeSamplePos = -1;
    double timeSampleRate = 0;
    double timeTempo = 0;
    int timeNumerator = 0;
    int timeDenominator = 0;
    int timeSmpteRate = -1;
    int timeFlags = -1;
    // Synth: every MIDI event received, in order, with the block it came in.
    int eventCount = 0;
    int eventLists = 0;
    int eventBlock[4096] = {};
    int eventDelta[4096] = {};
    uint8_t eventBytes[4096][3] = {};
    // Automation from the plug-in's own thread: the first effEditOpen after
    // threadAutomations is set starts a thread that reports parameter i % 3
    // (the gain's count) for i = 0 .. threadAutomations - 1; effClose stops it.
    int threadAutomations = 0;
    std::atomic<int> threadCalls{0};
    std::atomic<bool> threadDone{false};
};

using FixtureLogProc = FixtureLog* (*)();
