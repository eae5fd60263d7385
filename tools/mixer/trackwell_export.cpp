/*
 * Finds or makes the WAV file to hand over: one function tests an existing file, one names an
 * export in the caches folder, and one renders a cut list to a given path. The export runs a
 * source-to-sink job as a task with a progress window. It writes to a temporary sibling file,
 * which takes the final name only after a complete write.
 */
#include "tools/mixer/trackwell_export.h"

#include "audio/io/wave/wave_sink.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/files/replace_file.h"
#include "core/text/paths.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>

namespace {

// The result starts as failed, so a task that never ran is not taken for a finished one. The job
// is borrowed and must outlive the task.
class ExportAudioTask : public LTaskWorker
{
public:
    ExportAudioTask(LWindow* owner, SoundWriteJob* job) : LTaskWorker(owner, "Exporting Audio", 0), job_(job) {}
    void Run() override { result = WriteSourceToSink(this, job_); }

    int result = kWriteFailed;

private:
    SoundWriteJob* job_;
};

} // namespace

bool IsHandOverWave(const char* path)
{
    if (!path || !path[0])
        return false;
    const std::string name = GetFileNamePart(path);
    const size_t dot = name.rfind('.');
    // A dot in first place, as in a file named just ".wav", does not begin an extension.
    if (dot == std::string::npos || dot == 0)
        return false;
    return strcasecmp(name.c_str() + dot, ".wav") == 0 && FileExists(path);
}

std::string TrackwellExportPath(const char* documentPath)
{
    std::string caches;
    if (!GetCachesFolder(caches) && caches.empty())
        return "";
    std::string title = GetFileNamePart(documentPath ? documentPath : "");
    const size_t dot = title.rfind('.');
    // Only the last extension goes: "Take.1.aif" becomes "Take.1" and then "Take.1.wav".
    if (dot != std::string::npos && dot > 0)
        title.resize(dot);
    return JoinPath(caches.c_str(), SanitizeFileName((title + ".wav").c_str()).c_str(), "");
}

int ExportForTrackwell(LWindow* owner, platform::View* ownerView, const LCutListAudio& sound, const char* path)
{
    if (!path || !path[0] || sound.GetLength() <= 0)
        return kWriteFailed;
    const std::string temporary = MakeSiblingTempFile(path);
    if (temporary.empty())
        return kWriteFailed;
    LSoundSource source;
    CreateCutListSource(source, sound);
    LSoundSink sink;
    CreateWaveSink(&sink, temporary.c_str(), uint32_t(sound.GetRate()), sound.GetChannels(), 16, true);
    SoundWriteJob job;
    job.title = "Exporting Audio...";
    job.source = source.Get();
    job.sink = sink.Get();
    job.crossfade = 0;
    job.limit = 1;
    ExportAudioTask task(owner, &job);
    task.RunWithProgress(ownerView);
    int result = task.result;
    if (result == kWriteDone) {
        // Finishing the file can itself fail, so the sink is asked for errors only afterwards.
        sink->Finish();
        if (sink->HasFailed())
            result = kWriteFailed;
    }
    // Sink and source are released before the temporary file is renamed or removed.
    sink.Release();
    source.Release();
    if (result == kWriteDone && !CommitSiblingFile(temporary.c_str(), path))
        return kWriteFailed;
    if (result != kWriteDone)
        unlink(temporary.c_str());
    return result;
}
