#pragma once

// The sample format the system's decoder reports for a file, for the files
// whose headers our own probe does not read (ALAC in MP4, Wave64, FLAC in
// Matroska, WavPack, ...).

#include "audio/io/save/source_format.h"

// Bits and float of the best audio stream's decoder for lossless and PCM
// codecs; unknown for a lossy codec or a file the decoder does not open.
LSampleFormat ProbeDecodedSampleFormat(const char* path);

// The format a file opened as: its header's where our probe reads it, else
// its decoder's.
LSampleFormat OpenedFileSampleFormat(const char* path);
