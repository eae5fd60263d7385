#pragma once

// Dart dictation recordings are DSP Group TrueSpeech behind a 1024-byte
// header: rewrapped as a WAV file, the codec component can decode them.

#include "core/threads/task_context.h"

// Writes the WAV at wavPath: a 78-byte TrueSpeech header and the recording
// from byte 1024 on. 0 done, 1 cancelled, 2 failed (the recording cannot be
// read or stays locked). A WAV that cannot be created is left to the open
// that follows to find missing.
int ConvertDartFile(LTaskContext* ctx, const char* path, const char* wavPath);

// Bytes of the WAV header ConvertDartFile writes, and where the recording's
// sound starts.
constexpr int kDartWaveHeaderSize = 78;
constexpr int kDartHeaderSize = 1024;
