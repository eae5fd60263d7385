#pragma once

// The start-up step that gives the save registry the writers built in other
// folders. Later writers add theirs here.

#include "audio/io/save/save_registry.h"

// GetSaveWriterFactories() with the ".wma", ".gsm", ".dct", ".mov" and
// ".opus" writers and the platform audio file writer filled in; installing also gives the WAV writer its
// GSM 6.10 blocks.
LSaveWriterFactories BuildSaveWriterFactories();
void InstallSaveWriterFactories();

// The save-format windows' pages, and help links through the program's opener.
void InstallSaveFormatPages();
