#pragma once

// The start-up step that gives the open dispatch every stage built so far:
// the dispatch's own defaults plus the readers and decoders of other folders.
// Later readers add theirs here.

#include "audio/io/open/open_sound_file.h"

// DefaultOpenStages() with the AIFF reader, the platform decoder, MIDI
// rendering and the Ogg Opus decoder filled in.
LOpenStages BuildOpenStages();
// Installs BuildOpenStages() for the open dispatch.
void InstallOpenStages();
