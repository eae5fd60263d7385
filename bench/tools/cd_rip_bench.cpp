// Ripping speed: one 60-second audio track of a cue/bin image read through
// libcdio-paranoia into a 44.1 kHz stereo cache, beside sox converting the
// same bytes to a float WAV in the same run. Bytes per second is disc audio.

#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "core/threads/signal_object.h"
#include "core/threads/task_context.h"
#include "platform/system/cd_drive.h"
#include "tools/cd/cd_track_load.h"
#include "tests/platform/system/cd_image_helper.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <cstdlib>
#include <unistd.h>

namespace {

constexpr uint32_t kSectors = 75 * 60;

class BenchTask : public LTaskContext
{
public:
    bool IsCancelled() override { return false; }
    int Sleep(uint32_t ms) override
    {
        usleep(ms * 1000);
        return 0;
    }
    // Comes back as soon as the signal is set, as a progress window does.
    int Wait(const LSignalObject& signal, uint32_t ms) override
    {
        pollfd entry{signal.ReadFd(), POLLIN, 0};
        return poll(&entry, 1, int(ms)) > 0 ? kWaitReady : kWaitTimedOut;
    }
    int WaitAny(LPollSet*, uint32_t ms) override { return Sleep(ms); }
};

struct Disc
{
    cdimage::Folder folder;
    cdimage::Image image;
    bool ok = false;
    Disc()
    {
        ok = cdimage::Make(folder.Path(), "bench", {{kSectors, true, 440}}, &image);
        setenv("XDG_CACHE_HOME", folder.Path().c_str(), 1);
        SetCacheFolder((folder.Path() + "/cache").c_str());
        const std::vector<std::string> drives = {image.cue};
        platform::SetDiscDriveList([drives] { return drives; });
    }
};

Disc& TheDisc()
{
    static Disc disc;
    return disc;
}

void BM_RipTrackIntoCache(benchmark::State& state)
{
    Disc& disc = TheDisc();
    if (!disc.ok) {
        state.SkipWithError("sox could not make the image");
        return;
    }
    BenchTask task;
    for (auto _ : state) {
        LCutListAudio list;
        if (LoadCdTrack(&task, 0, 1, 0, kSectors - 1, &list) != 0) {
            state.SkipWithError("the track did not load");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSectors * 2352);
}
BENCHMARK(BM_RipTrackIntoCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxSameBytesToFloatWav(benchmark::State& state)
{
    Disc& disc = TheDisc();
    const std::string out = disc.folder.File("sox.wav");
    for (auto _ : state) {
        if (!RunTool({"sox", "-t", "raw", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-L", disc.image.bin,
                      "-e", "floating-point", "-b", "32", out})) {
            state.SkipWithError("sox failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSectors * 2352);
}
BENCHMARK(BM_SoxSameBytesToFloatWav)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
