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
};

using VST3FixtureLogProc = VST3FixtureLog* (*)();
