#pragma once

// The whole seconds a sound file lasts, for playlists and file lists.

#include <cstdint>

class LWindow;

// Opens the file quietly, as the loaders do (messages go nowhere, nothing
// asks; the owner is kept for callers), and answers n / r seconds truncated,
// a decoding stream read to its end first; 0 when it cannot be opened or its
// rate is below 1.
void GetFileDurationSeconds(LWindow* owner, uint32_t* seconds, const char* path);
