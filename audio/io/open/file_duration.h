#pragma once

// The whole seconds a sound file lasts, for playlists and file lists.

#include <cstdint>

class LWindow;

// Opens the file quietly (messages go nowhere; the owner is only the
// window any settings question would belong to) and answers n / r seconds
// truncated; 0 when it cannot be opened or its rate is below 1.
void GetFileDurationSeconds(LWindow* owner, uint32_t* seconds, const char* path);
