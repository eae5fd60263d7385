#pragma once

// What the Audio Enhancer's offline chain runs as its voice cleaner: the
// "Clean Noisy Voice" neural job through RunNeuralJob (which fails, 2, until
// a job runner is installed); the online noise separation (the AI service's
// denoiser at "Settings"/"SeparationHost") and the reachability probe.

#include "editor/commands/effects/enhancer_operations.h"

int CleanNoisyVoiceThroughNeuralJob(LTaskContext* task, CleanVoiceRequest* request);
// Mode 4 (noise) of request->audio through SeparateAudioOnline; 0, 1, 2.
int SeparateThroughOnlineService(LTaskContext* task, SeparationRequest* request);
// Hands the above to SetEnhancerServices. Once per process.
void InstallEnhancerServices();
