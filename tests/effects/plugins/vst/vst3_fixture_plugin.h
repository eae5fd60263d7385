#pragma once

// What the VST 3 fixture modules record of the host's calls, read by the
// tests through the exported "vst3_fixture_log".

#include <cstdint>

struct VST3FixtureLog
{
    int moduleEntries = 0;
    int componentsMade = 0;
    int controllersMade = 0;
    int componentsAlive = 0;
    int controllersAlive = 0;
    bool componentContext = false; // initialize got a context answering the host application id
    bool controllerContext = false;
    int connections = 0;           // connect calls on either side
    int componentStatesSynced = 0; // setComponentState calls
    int controllerStatesSet = 0;   // setState calls on the controller
    double setupRate = 0;
    int32_t setupBlock = 0;
    int32_t setupSampleSize = -1;
    int setupCalls = 0;
    bool active = false;
    bool processing = false;
    int processCalls = 0;
    int32_t lastSamples = 0;
    int32_t maxSamples = 0; // the longest block one process call was given
    float gain = 1.0f;         // the component's state
    float controllerGain = -1; // what the controller last read
    char controllerNote[16] = {};
    int refuseProcess = 0;     // process answers an error while set
    // The editor view.
    intptr_t attachedParent = 0;
    char attachedType[32] = {};
    int removedCalls = 0;
    bool gotRunLoop = false;
    int timerFires = 0;
    int viewsAlive = 0;
    // Kind 4 ("Knob"): what each side of a separated plug-in saw.
    bool handlerSet = false;        // the controller holds a component handler
    int controllerEdits = 0;        // begin/perform/end edits the controller made
    double controllerValue = -1;    // the controller's own gain value
    int changesSeen = 0;            // processing calls whose parameter changes held the gain
    double processorGain = -1;      // the processor's gain after its last call or setState
    int messagesReceived = 0;       // messages the component got through its connection
    double messageGain = -1;        // the "gain" attribute of the last one
    int32_t knobOutputChannels = 1; // the channels of the Knob's output bus
    int32_t lastOutputChannels = 0; // of the output bus in the last process call
    uintptr_t knobWindow = 0;       // the editor's own window inside the host's
    int knobWidth = 0;
    int knobHeight = 0;
};

using VST3FixtureLogProc = VST3FixtureLog* (*)();
