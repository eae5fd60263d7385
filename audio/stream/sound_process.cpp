#include "audio/stream/sound_process.h"

#include <cstdio>

void LSoundProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Unnamed Effect");
}
