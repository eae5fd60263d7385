#pragma once

// Which analyzer classes exist and how the main window starts them. Each row
// of kAnalyzerTable may have a factory; analyzers built elsewhere register
// theirs (RegisterAnalyzerFactory) before the main window is created.

#include "audio/analysis/analyzer_thread.h"

#include <memory>

using LAnalyzerFactory = std::unique_ptr<LAnalyzerThread> (*)(LAnalyzerManager* manager);

// Sets the factory of the row named className ("LKeyAnalyzer"); false for a
// name that is not in the table.
bool RegisterAnalyzerFactory(const char* className, LAnalyzerFactory factory);
LAnalyzerFactory GetAnalyzerFactory(const char* className);

// Builds into manager, in table order, one analyzer for every row with a
// factory; the count built.
int CreateRegisteredAnalyzers(LAnalyzerManager* manager);

// Writes the start-up enable settings: "EnableSpeechAnalyzer" "0", the nine
// others of the suspend record "1" (clipping keeps its own).
void ResetAnalyzerFlags();

// Rows of kAnalyzerTable in the order the main window starts them: beat,
// speech, type, trim, gain level, clipping, inverted channel, dereverb, DC
// offset, key, middle silence.
const int* AnalyzerStartOrder();

// The main window's step: reset the flags, build the registered analyzers
// into the process-wide manager (once) and start them at background
// priority in the start order. The count started.
int StartAnalyzers();
// The same into a given manager (tests build their own; no once-only guard).
int StartAnalyzers(LAnalyzerManager* manager);

// The speech-analyzer feature: "Analyzers"/"VoiceTypeFound" set (present, not
// empty, not beginning with '0'). Computed once per process;
// ResetSpeechAnalyzerFeature asks again (the first voice file, tests).
bool IsSpeechAnalyzerFeatureOn();
void ResetSpeechAnalyzerFeature();
