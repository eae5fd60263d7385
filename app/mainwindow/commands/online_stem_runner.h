#pragma once

// The online kind of `RunNeuralJob`: the selection goes to the AI service's
// stem separator as a WAV file and the service's WAV answer takes its place.
// The runner first probes the network: without it the job ends with
// kNeuralJobNoConnection before anything is written.

#include "app/mainwindow/commands/tool_commands.h"

// The service's operation numbers.
enum : int
{
    kStemOpIsolateVocals = 1,
    kStemOpReduceVocals = 2,
    kStemOpIsolateDrums = 3,
    kStemOpReduceDrums = 4,
    kStemOpCleanVoice = 5,
};

// The operation of an online request; 0 for a stem the service has no
// operation for (split, amplify).
int StemOperationFor(const NeuralJobRequest& request);

// 0 done, 1 cancelled, 2 failed, 3 the service cannot be reached.
int RunOnlineNeuralJob(LTaskContext* task, NeuralJobRequest* request);
