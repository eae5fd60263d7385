#include "tools/cd/cd_track_load.h"

#include "audio/storage/cache_writer.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/posted_calls.h"
#include "core/threads/signal_object.h"
#include "core/threads/task_context.h"
#include "core/threads/thread.h"
#include "platform/system/cd_drive.h"
#include "platform/system/signal_stack.h"
#include "tools/cd/cd_disc.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr uint32_t kCdCopyStepMs = 100;

// A track of the disc as a 44.1 kHz 16-bit stereo stream. A sector that
// cannot be read fails the stream, so a damaged track never passes as whole.
class CdTrackSource : public LSoundSourceBase
{
public:
    explicit CdTrackSource(std::unique_ptr<platform::CdAudioReader> reader)
        : LSoundSourceBase(44100, 2, kPeakBoundPcm), reader_(std::move(reader))
    {
    }

    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime i = 0; i < frames; ++i) {
            if (position_ < 0 || position_ >= GetLength()) {
                buffer[i * 2] = buffer[i * 2 + 1] = 0;
                ++position_;
                continue;
            }
            const uint32_t sector = uint32_t(position_ / platform::kSectorFrames);
            if (sector != loaded_) {
                if (reader_->SectorPosition() != sector)
                    reader_->SeekSector(sector);
                if (!reader_->ReadSector(samples_)) {
                    SetStatus(kStreamInputMissing);
                    for (; i < frames; ++i)
                        buffer[i * 2] = buffer[i * 2 + 1] = 0;
                    return;
                }
                loaded_ = sector;
            }
            const uint32_t at = uint32_t(position_ % platform::kSectorFrames) * 2;
            buffer[i * 2] = samples_[at] / 32768.0f;
            buffer[i * 2 + 1] = samples_[at + 1] / 32768.0f;
            ++position_;
        }
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return LSoundTime(reader_->Frames()); }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::unique_ptr<platform::CdAudioReader> reader_;
    int16_t samples_[platform::kSectorFrames * 2] = {};
    uint32_t loaded_ = UINT32_MAX;
    LSoundTime position_ = 0;
};

// Opens the drive apart from the task: a spinning-up drive can block.
class CdOpener : public LThread
{
public:
    CdOpener(uint8_t drive, uint32_t first, uint32_t last) : drive_(drive), first_(first), last_(last) {}
    ~CdOpener() override { StopAndWait(); }

    std::atomic<int> state{0}; // 0 working, 1 opened, 2 failed
    std::unique_ptr<platform::CdAudioReader> reader;

protected:
    void Run() override
    {
        auto r = std::make_unique<platform::CdAudioReader>();
        const bool ok = r->Open(drive_, first_, last_);
        if (ok)
            reader = std::move(r);
        state = ok ? 1 : 2;
    }

private:
    uint8_t drive_;
    uint32_t first_, last_;
};

// Tells the opener to stop and lets it finish on its own thread.
void Abandon(std::unique_ptr<CdOpener> opener)
{
    opener->Stop();
    // A crash while the drive winds down still writes its report.
    platform::StartThread([o = opener.release()] { delete o; }).detach();
}

// Copies the opened track into the cache apart from the task, so that the
// progress window stays live while a slow drive reads; its progress and
// texts reach the caller through the main thread.
class CdCopyWorker : public LThread, public LQueuedNotifyDataHandler
{
public:
    CdCopyWorker(LTaskContext* caller, SoundWriteJob* job) : caller_(caller), job_(job) {}
    ~CdCopyWorker() override { StopAndWait(); }

    void OnNotifyData(uint32_t code, const void* data, uint64_t lengthOrValue) override
    {
        if (!StopSignal().IsSet())
            ReplayPostedCall(caller_, code, data, lengthOrValue);
    }

    LSignalObject completion;
    std::atomic<int> result{kWriteFailed};

protected:
    void Run() override
    {
        LPostingTaskContext forward(this, this);
        result = WriteSourceToSink(&forward, job_);
        completion.Signal();
    }

private:
    LTaskContext* caller_;
    SoundWriteJob* job_;
};

// 0 done, 1 cancelled (after the worker ended), 2 failed.
int CopyOnWorker(LTaskContext* task, SoundWriteJob* job)
{
    CdCopyWorker worker(task, job);
    worker.Create();
    worker.Start(GetCurrentThreadPriority());
    int outcome = kWriteFailed;
    for (;;) {
        if (worker.completion.IsSet()) {
            outcome = worker.result;
            break;
        }
        // Waits in steps: a context may come back before the signal is set.
        const int waited = task->Wait(worker.completion, kCdCopyStepMs);
        if (waited == kWaitCancelled || (waited != kWaitReady && task->IsCancelled())) {
            worker.Stop();
            task->SetStatusText("Waiting for the process to stop", 0);
            while (worker.IsRunning()) {
                task->IsCancelled(); // keeps the progress window answering
                // A cancelled window's sleep comes back at once.
                if (task->Sleep(10) != kWaitReady)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            outcome = kWriteCancelled;
            break;
        }
    }
    worker.Destroy();
    return outcome;
}

} // namespace

int LoadCdTrack(LTaskContext* task, uint8_t drive, uint32_t trackNumber, uint32_t firstSector, uint32_t lastSector,
                LCutListAudio* target, uint32_t openLimitMs)
{
    char line[64];
    std::snprintf(line, sizeof line, "Loading CD Track %d", int(trackNumber));
    task->SetStatusText(line, 0);
    task->SetStatusText("Getting Track Information...", 1);
    task->SetProgress(0);
    if (task->IsCancelled())
        return 1;
    target->SetFlag(uint8_t(trackNumber));

    auto opener = std::make_unique<CdOpener>(drive, firstSector, lastSector);
    opener->Start(kThreadPriorityNormal);
    for (uint32_t waited = 0; opener->state == 0; waited += kCdOpenStepMs) {
        if (waited >= openLimitMs) {
            Abandon(std::move(opener));
            return 2;
        }
        if (task->Sleep(kCdOpenStepMs) != 0 || task->IsCancelled()) {
            Abandon(std::move(opener));
            return 1;
        }
    }
    if (opener->state != 1)
        return 2;
    LSoundSource source(new CdTrackSource(std::move(opener->reader)));
    opener.reset();

    LSoundSink sink;
    CreateAudioCacheSink(sink, target, 44100, 2);
    std::snprintf(line, sizeof line, "Track %d", int(trackNumber));
    SoundWriteJob job;
    job.title = line;
    job.source = source.Get();
    job.sink = sink.Get();
    job.limit = 1;
    const int result = CopyOnWorker(task, &job);
    if (result == kWriteDone && source->GetStatus() != kStreamOk)
        return 2;
    return result;
}

std::string DiscIdentity(uint8_t drive, const platform::ScsiSleep& sleep)
{
    platform::DiscToc toc;
    const platform::ScsiSleep refuse = [](uint32_t) { return false; };
    if (!platform::ReadDriveToc(sleep ? sleep : refuse, drive, &toc))
        return {};
    return DiscIdentity(toc);
}

std::string DiscIdentity(const platform::DiscToc& toc)
{
    if (toc.tracks.empty())
        return {};
    std::vector<uint32_t> offsets;
    for (const platform::DiscTocEntry& e : toc.tracks)
        offsets.push_back(e.start + 150);
    return MusicBrainzDiscId(1, int(toc.tracks.size()), toc.leadOut + 150, offsets);
}
