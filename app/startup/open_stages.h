#pragma once

// The start-up step that gives the open dispatch every stage built so far:
// the dispatch's own defaults plus the readers and decoders of other folders.
// Later readers add theirs here.

#include "audio/io/open/open_sound_file.h"

#include <string>

class LTaskContext;

// DefaultOpenStages() with the AIFF reader, the platform decoder, MIDI
// rendering, the Ogg Opus decoder, the decoder programs, the MP3 set-up and
// the Dart rewrap, the raw reader and its settings dialog filled in.
LOpenStages BuildOpenStages();
// The Speex component loaded for decoding: dlopen'd with lazy binding and
// local symbols; DecodeSpeex takes ("speexdec", input, output WAV).
struct SpeexDecoderLibrary
{
    void* handle = nullptr;
    int (*DecodeSpeex)(int argc, char** argv) = nullptr;
};

// Loads the component from the program's own components (never from a
// document's or the working folder); true when DecodeSpeex was found. A
// library without the function is closed again.
bool LoadSpeexDecoder(SpeexDecoderLibrary& out);
void UnloadSpeexDecoder(SpeexDecoderLibrary& library);

// The ".spx" stage: decodes through the Speex component into tempPath.
int DecodeSpeexFile(LTaskContext* ctx, const char* path, const char* tempPath);
// The decoder programs' finder: Debian's programs through FindComponent.
bool FindDecoderProgram(LTaskContext* ctx, const char* component, std::string& out);
// Installs BuildOpenStages() and the decoder programs' finder for the open
// dispatch, and the MP3 set-up as the reader of the lossless side files' facts.
void InstallOpenStages();
