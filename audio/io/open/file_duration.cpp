#include "audio/io/open/file_duration.h"

#include "audio/io/open/open_sound_file.h"

#include <algorithm>
#include <vector>

void GetFileDurationSeconds(LWindow*, uint32_t* seconds, const char* path)
{
    *seconds = 0;
    if (!path || !*path)
        return;
    // The loaders' open: a file the codec component reads comes as its
    // decoding stream, not decoded into a temporary WAV first.
    LNullTaskContext quiet;
    LSoundSource stream;
    if (OpenSoundFileForEffect(&quiet, stream, path, false) != kOpenDone || stream.IsEmpty() ||
        stream->GetStatus() != 0)
        return;
    int32_t rate = stream->GetRate();
    if (rate < 1)
        return;
    // A decoding stream knows its length once read to its end.
    if (stream->IsGrowing()) {
        std::vector<float> block(size_t(kStreamBlockFrames) * std::max<size_t>(stream->GetChannels(), 1));
        while (stream->IsGrowing())
            stream->Read(block.data(), kStreamBlockFrames);
    }
    LSoundTime frames = stream->GetLength();
    if (frames <= 0)
        return;
    int64_t whole = frames / rate;
    *seconds = whole > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(whole);
}
