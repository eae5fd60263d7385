#pragma once

// The local separation jobs behind `RunNeuralJob`: vocals and drums by stem
// (isolate keeps the target, reduce the rest, split keeps the target and
// hands the rest back as `other`, amplify mixes both by the stored
// percentages) and the noisy-voice cleaning. The online kind is not theirs
// and fails here; the installed runner hands it to RunOnlineNeuralJob.

#include "app/mainwindow/commands/tool_commands.h"

int RunLocalNeuralJob(LTaskContext* task, NeuralJobRequest* request);
// Hands RunLocalNeuralJob (online jobs: RunOnlineNeuralJob) to
// SetNeuralJobRunner. Once per process.
void InstallLocalNeuralJobRunner();
