#pragma once

// The start-up step that gives the open dispatch every stage built so far:
// the dispatch's own defaults plus the readers and decoders of other folders.
// Later readers add theirs here.

#include "audio/io/open/open_sound_file.h"

class LTaskContext;

// DefaultOpenStages() with the AIFF reader, the platform decoder, MIDI
// rendering, the Ogg Opus decoder, the decoder programs, the MP3 set-up and
// the Dart rewrap, the raw reader and its settings dialog filled in.
LOpenStages BuildOpenStages();
// The ".spx" stage: decodes through the Speex component into tempPath.
int DecodeSpeexFile(LTaskContext* ctx, const char* path, const char* tempPath);
// The decoder programs' finder: Debian's programs through FindComponent.
bool FindDecoderProgram(LTaskContext* ctx, const char* component, char out[260]);
// Installs BuildOpenStages() and the decoder programs' finder for the open
// dispatch, and the MP3 set-up as the reader of the lossless side files' facts.
void InstallOpenStages();
