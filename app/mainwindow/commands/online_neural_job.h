#pragma once

// The online kind of `RunNeuralJob`: the selection goes to the AI service
// through `SeparateAudioOnline` (16-bit FLAC up, the FLAC answer decoded back
// to the selection's rate and channels). The network is probed first:
// without it the job ends with kNeuralJobNoConnection before anything is
// written or sent.

#include "app/mainwindow/commands/tool_commands.h"

// The service's kinds as the tools use them: the stem kinds 0 to 3, and
// noise removal (4) for the vocal clean-up.
enum : int
{
    kOnlineKindIsolateVocals = 0, // stemop 1
    kOnlineKindReduceVocals = 1,  // stemop 0
    kOnlineKindIsolateDrums = 2,  // stemop 2
    kOnlineKindReduceDrums = 3,   // stemop 5
    kOnlineKindCleanVoice = 4,    // "/denoise"
};

// The service kind of an online request; -1 for a stem the service does not
// make (split, amplify).
int OnlineKindFor(const NeuralJobRequest& request);

// 0 done, 1 cancelled, 2 failed, 3 the service cannot be reached.
int RunOnlineNeuralJob(LTaskContext* task, NeuralJobRequest* request);
