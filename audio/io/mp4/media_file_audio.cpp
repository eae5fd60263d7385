#include "audio/io/mp4/media_file_audio.h"

#include "audio/io/ffmpeg/codec_component_stage.h"
#include "audio/io/ffmpeg/ffmpeg_media_file.h"
#include "audio/io/mp4/media_audio_stream.h"
#include "audio/io/mp4/mp4_reader.h"
#include "audio/io/mp4/sample_format_adaptors.h"
#include "audio/io/open/open_sound_file.h"
#include "core/threads/task_context.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

const char* const kRefusedExtensions[] = {".com", ".dll", ".exe", ".pdf", ".spj", ".txt", ".vpj"};
const char* const kDirectExtensions[] = {".mp4", ".mov", ".m4a", ".prores"};

// The track read directly, or the null stream when the codec component is
// to try.
LSoundSource OpenDirectly(LTaskContext* ctx, const char* path)
{
    auto reader = std::make_unique<LMP4Reader>(kMp4Sound);
    if (!reader->Open(path) || !reader->ReadBoxes(ctx))
        return LSoundSource();
    if (reader->HasNoReadingTrack() || reader->IsFragmented())
        return LSoundSource();
    const LMP4Track& track = *reader->ReadingTrack();
    auto adaptor = CreateSampleFormatAdaptor(reader->GetAudioCodec(), track.bitsPerSample, track.bigEndian,
                                             track.isFloat, track.sampleRate, track.channels);
    if (!adaptor)
        return LSoundSource();
    // A cut file opens at what it holds, never longer than it declares.
    const int64_t declared = reader->GetAudioLength();
    const int64_t length = std::min(declared, reader->GetDeliveredAudioLength());
    auto* stream = new LMediaAudioStream(std::move(adaptor), std::move(reader));
    stream->SetLength(length);
    stream->SetDeclaredLength(declared);
    LSoundSource result(stream);
    return stream->GetStatus() == kStreamOk ? result : LSoundSource();
}

} // namespace

bool IsRefusedMediaExtension(const char* extension)
{
    for (const char* e : kRefusedExtensions)
        if (strcasecmp(extension, e) == 0)
            return true;
    return false;
}

bool IsDirectMediaExtension(const char* extension)
{
    for (const char* e : kDirectExtensions)
        if (strcasecmp(extension, e) == 0)
            return true;
    return false;
}

void OpenMediaFileAudio(LSoundSource& out, LTaskContext* ctx, const char* path)
{
    out.Reset();
    char extension[260];
    GetOpenExtensionKey(extension, path);
    struct stat st;
    if (IsRefusedMediaExtension(extension) || stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return;
    if (ctx && ctx->IsCancelled())
        return;
    if (IsDirectMediaExtension(extension)) {
        LSoundSource direct = OpenDirectly(ctx, path);
        if (ctx && ctx->IsCancelled())
            return;
        if (direct->GetStatus() == kStreamOk) {
            out = direct;
            return;
        }
    }
    LSoundSource stream;
    LFfmpegMediaFile* file = OpenCodecComponentStream(stream, ctx, path, -1);
    if (!file)
        return;
    out = stream;
    // The stream holds its own reference.
    ReleaseMediaFileHandle(file);
}
