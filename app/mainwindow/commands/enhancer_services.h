#pragma once

// What the Audio Enhancer's offline chain runs as its voice cleaner: the
// "Clean Noisy Voice" neural job through RunNeuralJob (which fails, 2, until
// a job runner is installed). The online separation and the reachability
// probe stay unset until their services land: the online chain is then off.

#include "editor/commands/effects/enhancer_operations.h"

int CleanNoisyVoiceThroughNeuralJob(LTaskContext* task, CleanVoiceRequest* request);
// Hands the above to SetEnhancerServices. Once per process.
void InstallEnhancerServices();
