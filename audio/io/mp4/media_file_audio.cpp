/*
 * Opens the sound of a media file through the codec component, after cheap tests have turned away
 * refused names and empty or irregular files; on failure out stays as Reset left it.
 */
#include "audio/io/mp4/media_file_audio.h"

#include "audio/io/ffmpeg/codec_component_stage.h"
#include "audio/io/ffmpeg/ffmpeg_media_file.h"
#include "audio/io/open/open_sound_file.h"
#include "core/threads/task_context.h"

#include <strings.h>
#include <sys/stat.h>

namespace {

// The dot is part of each entry, and the match ignores case.
const char* const kRefusedExtensions[] = {".com", ".dll", ".exe", ".pdf", ".spj", ".txt", ".vpj"};

} // namespace

bool IsRefusedMediaExtension(const char* extension)
{
    for (const char* e : kRefusedExtensions)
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
    // Opened into a local stream so that out is replaced only on success.
    LSoundSource stream;
    LFfmpegMediaFile* file = OpenCodecComponentStream(stream, ctx, path, -1);
    if (!file)
        return;
    out = stream;
    // The stream holds its own reference.
    ReleaseMediaFileHandle(file);
}
