#pragma once

// The sound of a video or media file, through the codec component's sample
// ring: one road for every container FFmpeg reads, whatever the file's name.

#include "audio/stream/sound_source.h"

class LTaskContext;

// Always leaves a stream in out: the shared null stream when nothing opens
// (the caller then tries its other openers). A refused extension, a missing
// or empty file never load the codec component.
void OpenMediaFileAudio(LSoundSource& out, LTaskContext* ctx, const char* path);

// Extensions never opened as media.
bool IsRefusedMediaExtension(const char* extension);
