#pragma once

// The start-up step that gives the save registry the writers built in other
// folders. Later writers add theirs here.

#include "audio/io/save/save_registry.h"

// GetSaveWriterFactories() with the ".wma" writer filled in.
LSaveWriterFactories BuildSaveWriterFactories();
void InstallSaveWriterFactories();
