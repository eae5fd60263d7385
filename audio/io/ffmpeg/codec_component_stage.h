#pragma once

// The last stage of OpenSoundFile: the codec component (the system's FFmpeg)
// decodes the file into the reserved temporary WAV, which is then opened.

#include "audio/stream/sound_source.h"

class LFfmpegMediaFile;
class LTaskContext;

// 0 opened (out holds the temporary WAV's stream), 1 cancelled, 2 failed (out
// unchanged unless a stream was made). tempPath is the reserved "Temp%d.wav".
int OpenWithCodecComponent(LSoundSource& out, LTaskContext* ctx, const char* path, const char* tempPath);

// Opens the file's audio stream (wanted as FindAudioStream takes it) through
// the codec component into stream, priming trimmed; answers the media file
// with one reference for the caller to release, or null (stream then holds
// nothing of use).
LFfmpegMediaFile* OpenCodecComponentStream(LSoundSource& stream, LTaskContext* ctx, const char* path,
                                           int wanted);

