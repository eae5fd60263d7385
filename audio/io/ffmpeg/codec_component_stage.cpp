#include "audio/io/ffmpeg/codec_component_stage.h"

#include "audio/io/ffmpeg/decoder_programs.h"
#include "audio/io/ffmpeg/ffmpeg_media_file.h"
#include "audio/io/open/open_sound_file.h"
#include "audio/io/wave/temp_wave_file.h"
#include "audio/io/wave/wave_sink.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "platform/media/audio_decoder.h"

#include <unistd.h>

#include <vector>

namespace {

// Writes the whole decoded stream into the WAV at tempPath: 0 done, 1
// cancelled, 2 failed.
int PumpToWave(LTaskContext* ctx, const char* path, LFfmpegAudioSource& source, const char* tempPath)
{
    char title[260];
    GetFileTitle(title, path);
    ctx->SetStatusText(title, 0);
    ctx->SetStatusText("Please wait...", 1);

    // Float samples as decoded: a 16-bit file would round quiet high-resolution
    // audio away and clip floats and decoder overshoot above full scale.
    LSoundSink sink(new LWaveFloatSink(tempPath, source.GetRate(), source.GetChannels()));
    std::vector<float> block(size_t(kStreamBlockFrames) * source.GetChannels());
    for (;;) {
        if (sink->HasFailed())
            return kOpenFailed;
        if (ctx->IsCancelled())
            return kOpenCancelled;
        LSoundTime got = source.ReadCounted(block.data(), kStreamBlockFrames);
        if (got <= 0)
            break;
        sink->Write(block.data(), got);
        LSoundTime length = source.GetLength();
        if (length > 0)
            ctx->SetProgress(double(source.GetPosition()) / double(length));
    }
    // The writer rewrites its header with the final sizes when released.
    bool failed = sink->HasFailed();
    sink.Release();
    return failed ? kOpenFailed : kOpenDone;
}

} // namespace

LFfmpegMediaFile* OpenCodecComponentStream(LSoundSource& stream, LTaskContext* ctx, const char* path,
                                           int wanted)
{
    // The component counts as installed when the system's libraries load.
    if (!platform::media::LoadCodecLibraries())
        return nullptr;
    LFfmpegMediaFile* file = new LFfmpegMediaFile;
    file->RefCount().Add(1);
    if (!file->Open(path)) {
        ReleaseMediaFileHandle(file);
        return nullptr;
    }
    char component[260];
    std::string program;
    if (!SelectAudioStream(*file, wanted, component, false) ||
        (component[0] &&
         (!LookUpDecoderProgram(ctx, component, program) || !file->StartDecoderProgram(program.c_str())))) {
        ReleaseMediaFileHandle(file);
        return nullptr;
    }
    CreateFfmpegAudioSource(stream, file, wanted, false);
    if (stream->GetStatus() != kStreamOk) {
        ReleaseMediaFileHandle(file);
        return nullptr;
    }

    // No fixed trim on any codec: the decode starts where ffmpeg's starts.
    // FFmpeg drops the priming a container announces (an MP4 edit list, a
    // LAME tag) by itself; WMA's stays, as ffmpeg keeps it.

    // A video's first picture is read into a record of our own; a video
    // whose picture does not decode still gives its sound.
    LMediaVideoFormat picture;
    file->SetPendingVideoFormat(&picture);
    const bool setUp = FinishMediaSetup(*file) || file->Decoder().HasVideo();
    file->SetPendingVideoFormat(nullptr);
    if (!setUp) {
        stream.Release();
        ReleaseMediaFileHandle(file);
        return nullptr;
    }
    return file;
}

int OpenWithCodecComponent(LSoundSource& out, LTaskContext* ctx, const char* path, const char* tempPath)
{
    LSoundSource stream;
    LFfmpegMediaFile* file =
        OpenCodecComponentStream(stream, ctx, path, ReadSettingInt("FFMPEGAUDIO", "SoundStreamIndex", -1));
    if (!file)
        return kOpenFailed;
    int r = PumpToWave(ctx, path, static_cast<LFfmpegAudioSource&>(*stream), tempPath);
    if (r == kOpenDone && file->DecoderProgramFailed())
        r = kOpenFailed;
    stream.Release();
    ReleaseMediaFileHandle(file);
    if (r != kOpenDone) {
        unlink(tempPath); // a half-written decode is of no use to anybody
        return r;
    }
    OpenTempWaveFile(out, tempPath);
    return out->GetStatus() == kStreamOk ? kOpenDone : kOpenFailed;
}
