#include "audio/io/open/file_duration.h"

#include "audio/io/open/open_sound_file.h"

void GetFileDurationSeconds(LWindow* owner, uint32_t* seconds, const char* path)
{
    *seconds = 0;
    if (!path || !*path)
        return;
    LNullTaskContext quiet;
    LOpenTaskContext context(&quiet, false, owner);
    LSoundSource stream;
    if (OpenSoundFile(stream, path, &context, true, nullptr) != kOpenDone || stream.IsEmpty() ||
        stream->GetStatus() != 0)
        return;
    int32_t rate = stream->GetRate();
    LSoundTime frames = stream->GetLength();
    if (rate < 1 || frames <= 0)
        return;
    int64_t whole = frames / rate;
    *seconds = whole > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(whole);
}
