/*
 * Renders an audio stream to a temporary WAV file, then reads that file back into memory and hands
 * its bytes to the clipboard. The two halves run strictly in that order and share one status code:
 * 0 done, 1 cancelled, 2 failed. A nonzero status from the first half skips the second, so the
 * clipboard is touched only after a complete read.
 */
#include "editor/commands/clipboard/system_clipboard_copy.h"

#include "audio/io/wave/wave_sink.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/files/file_handle.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/settings/system_info.h"
#include "core/threads/task_context.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/commands/clipboard/clipboard_temp_file.h"
#include "toolkit/window/transfer/clipboard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

int WriteWave(LTaskContext* task, LSoundSourceBase* stream, const char* path)
{
    LSoundSink sink;
    CreateWaveSink(&sink, path, uint32_t(stream->GetRate()), stream->GetChannels(), 16, true);
    if (sink.IsEmpty() || sink->HasFailed())
        return 2;
    std::unique_ptr<LSubTaskContext> half;
    if (task)
        half = std::make_unique<LSubTaskContext>(task, 0.0, 0.5);
    SoundWriteJob job;
    job.title = "Process Audio";
    job.source = stream;
    job.sink = sink.Get();
    const int status = WriteSourceToSink(half.get(), &job);
    if (status != 0)
        return status;
    // Finish comes before the last failure check, so an error while completing the file also
    // yields 2.
    sink->Finish();
    return sink->HasFailed() ? 2 : 0;
}

int ReadAndPut(LTaskContext* task, const char* path)
{
    LFileHandle file(open(path, O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen())
        return 2;
    // A wait that ends with 1 stays a cancel; any other nonzero result becomes 2.
    const int locked = LockFileWithRetry(task, file.Descriptor(), LOCK_SH, kLockTimeoutSmallFile);
    if (locked != 0)
        return locked == 1 ? 1 : 2;
    // The size is taken under the shared lock; an empty file counts as failed.
    struct stat st;
    if (fstat(file.Descriptor(), &st) != 0 || st.st_size <= 0)
        return 2;
    const uint64_t size = uint64_t(st.st_size);
    void* buffer = AllocateLimited(size);
    if (!buffer)
        return 2;
    std::unique_ptr<LSubTaskContext> half;
    // Starts at 0.5 where WriteWave's share ended, so progress continues through the second half.
    if (task)
        half = std::make_unique<LSubTaskContext>(task, 0.5, 0.5);
    const int status = ReadFileWithProgress(half.get(), file, buffer, size);
    if (status == 0)
        ClipboardPutData(kUTTypeAIFFAudio, buffer, size);
    free(buffer);
    return status;
}

} // namespace

int CopyStreamToSystemClipboard(LTaskContext* task, LSoundSourceBase* stream)
{
    if (!stream)
        return 2;
    const std::string path = MakeClipboardTempFile(nullptr);
    if (path.empty())
        return 2;
    int status = WriteWave(task, stream, path.c_str());
    if (status == 0)
        status = ReadAndPut(task, path.c_str());
    // Reached after success, cancel and failure alike.
    unlink(path.c_str());
    return status;
}

int CopyAudioToSystemClipboard(LWindow* owner, platform::View* ownerView)
{
    const LCutListAudio* last = GetAudioClipboardRing().Last();
    const LCutListAudio empty;
    LSoundSource stream;
    CreateCutListSource(stream, last ? *last : empty);
    SystemClipboardCopyTask task(owner, stream);
    task.RunWithProgress(ownerView);
    // Still the initial 2 if Run never got to set it.
    return task.status;
}
