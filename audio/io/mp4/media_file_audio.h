#pragma once

// The sound of a video or media file: uncompressed MP4 and QuickTime tracks
// through our own box reader and adaptors, everything else through the
// codec component.

#include "audio/stream/sound_source.h"

class LTaskContext;

// Always leaves a stream in out: the shared null stream when nothing opens
// (the caller then tries its other openers). A refused extension, a missing
// or empty file never load the codec component.
void OpenMediaFileAudio(LSoundSource& out, LTaskContext* ctx, const char* path);

// Extensions never opened as media, and those our box reader reads first.
bool IsRefusedMediaExtension(const char* extension);
bool IsDirectMediaExtension(const char* extension);
