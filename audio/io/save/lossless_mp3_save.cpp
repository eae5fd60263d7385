#include "audio/io/save/lossless_mp3_save.h"

#include "audio/io/save/mp3_file_sink.h"
#include "audio/io/save/mp3_frames.h"
#include "audio/io/save/save_to_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/lossless_mp3.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/files/replace_file.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The encoder delays its output by this many samples; an encoded piece is
// fed from this far before its range and its leading frames are dropped.
constexpr LSoundTime kEncoderDelay = 576;

struct Job
{
    // A copy of frames [first, first + count) of a side file, or the frames
    // of an encoded range [start, start + count x frame samples).
    const LMP3FileFrames* source = nullptr;
    uint64_t first = 0;
    uint64_t count = 0;
    float gain = 1.0f; // copied frames take it through their global_gain fields
    LSoundTime start = 0;
    std::string piecePath;
    LMP3FileFrames piece;
};

class TempFolder
{
public:
    TempFolder() : path_(MakePrivateCacheFolder("0")) {}
    ~TempFolder()
    {
        if (!path_.empty())
            DeleteDirectoryTree(path_.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class Saver
{
public:
    Saver(LTaskContext* task, const LCutListAudio& sound, const char* target)
        : task_(task), sound_(sound), target_(target)
    {
    }
    int Run();

private:
    bool Cancelled() { return task_ && task_->IsCancelled(); }
    const LMP3FileFrames* SideFile(uint16_t id);
    // The pending encode range, if any, as a job of round(length / frame) frames.
    void EndPendingRange(LSoundTime end, bool last);
    int EncodeJobs();
    int Write(const char* temp);

    LTaskContext* task_;
    const LCutListAudio& sound_;
    const char* target_;
    MP3EncoderSettings settings_;
    std::map<uint16_t, std::unique_ptr<LMP3FileFrames>> sideFiles_;
    const LMP3FileFrames* infoSource_ = nullptr;
    uint32_t frameSamples_ = 0;
    int32_t sideRate_ = 0;
    uint8_t sideVersion_ = 0;
    std::vector<Job> jobs_;
    LSoundTime pendingStart_ = -1;
    std::unique_ptr<TempFolder> folder_;
};

const LMP3FileFrames* Saver::SideFile(uint16_t id)
{
    auto it = sideFiles_.find(id);
    if (it != sideFiles_.end())
        return it->second.get();
    const std::string path = GetCacheFilePath(id, ".orvomp3");
    auto frames = std::make_unique<LMP3FileFrames>();
    if (!ReadMP3FileFrames(path.c_str(), frames.get()))
        frames.reset();
    const LMP3FileFrames* result = frames.get();
    sideFiles_[id] = std::move(frames);
    return result;
}

void Saver::EndPendingRange(LSoundTime end, bool last)
{
    if (pendingStart_ < 0)
        return;
    const LSoundTime n = frameSamples_;
    const LSoundTime length = end - pendingStart_;
    // Between copies the piece is rounded to whole frames (a cut off the
    // frame grid moves the rest by less than half a frame); at the end it
    // keeps every sample.
    uint64_t count = uint64_t(last ? (length + n - 1) / n : (length + n / 2) / n);
    if (count > 0) {
        Job job;
        job.start = pendingStart_;
        job.count = count;
        jobs_.push_back(std::move(job));
    }
    pendingStart_ = -1;
}

int Saver::EncodeJobs()
{
    LSoundSource source;
    CreateCutListSource(source, sound_);
    const uint8_t channels = sound_.GetChannels() > 2 ? 2 : sound_.GetChannels();
    const LSoundTime n = frameSamples_;
    const uint64_t drop = uint64_t(2 * kEncoderDelay / n);
    std::vector<float> block;
    for (Job& job : jobs_) {
        if (job.source)
            continue;
        if (Cancelled())
            return kLosslessSaveCancelled;
        const LSoundTime end = job.start + LSoundTime(job.count) * n;
        char name[64];
        snprintf(name, sizeof name, "/%lld-to-%lld.mp3", static_cast<long long>(job.start),
                 static_cast<long long>(end));
        job.piecePath = folder_->Path() + name;
        {
            LMP3FileSink sink(job.piecePath.c_str(), &settings_, uint32_t(sound_.GetRate()), channels, nullptr, true);
            if (sink.HasFailed())
                return kLosslessSaveFailed;
            LSoundTime from = job.start - kEncoderDelay;
            const LSoundTime to = end + kEncoderDelay;
            const int ch = source->GetChannels();
            if (from < 0) {
                block.assign(size_t(-from) * size_t(ch), 0.0f);
                sink.Write(block.data(), -from);
                from = 0;
            }
            source->Seek(from);
            while (from < to) {
                const LSoundTime step = std::min<LSoundTime>(8192, to - from);
                block.assign(size_t(step) * size_t(ch), 0.0f);
                source->Read(block.data(), step);
                if (ch > 2) {
                    // The encoder takes two channels: keep the first two.
                    for (LSoundTime i = 0; i < step; ++i) {
                        block[size_t(2 * i)] = block[size_t(i * ch)];
                        block[size_t(2 * i + 1)] = block[size_t(i * ch + 1)];
                    }
                }
                sink.Write(block.data(), step);
                from += step;
            }
            sink.Finish();
            if (sink.HasFailed())
                return kLosslessSaveFailed;
        }
        if (!ReadMP3FileFrames(job.piecePath.c_str(), &job.piece) || job.piece.frames.size() < drop + job.count)
            return kLosslessSaveFailed;
        job.first = drop;
    }
    return kLosslessSaveDone;
}

int Saver::Write(const char* temp)
{
    int fd = open(temp, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return kLosslessSaveFailed;
    uint64_t total = 0;
    for (const Job& j : jobs_)
        total += j.count;
    bool ok = true;
    if (infoSource_ && !infoSource_->infoFrame.empty()) {
        const std::vector<uint8_t>& info = infoSource_->infoFrame;
        ok = write(fd, info.data(), info.size()) == ssize_t(info.size());
    }
    LMP3FrameWriter writer(fd);
    uint64_t done = 0;
    int result = kLosslessSaveDone;
    for (size_t j = 0; ok && j < jobs_.size() && result == kLosslessSaveDone; ++j) {
        const Job& job = jobs_[j];
        const std::vector<LMP3Frame>& frames = job.source ? job.source->frames : job.piece.frames;
        for (uint64_t k = 0; k < job.count; ++k) {
            if (Cancelled()) {
                result = kLosslessSaveCancelled;
                break;
            }
            // The source's own layout (with its stuffing) is kept while its
            // frames follow each other, and for a source's final frame at the end.
            const bool next = k + 1 < job.count ||
                              (j + 1 == jobs_.size() && job.first + k + 1 == frames.size());
            const LMP3Frame& source = frames[size_t(job.first + k)];
            bool added;
            if (job.gain != 1.0f) {
                LMP3Frame scaled = source;
                ApplyMP3GlobalGain(scaled.header, &scaled.head[scaled.head.size() - scaled.header.sideInfoSize],
                                   job.gain);
                added = writer.Add(scaled, next);
            } else {
                added = writer.Add(source, next);
            }
            if (!added) {
                result = kLosslessSaveFailed;
                break;
            }
            ++done;
            if (task_ && total)
                task_->SetProgress(double(done) / double(total));
        }
    }
    if (result == kLosslessSaveDone && (!ok || !writer.Finish()))
        result = kLosslessSaveFailed;
    if (close(fd) != 0 && result == kLosslessSaveDone)
        result = kLosslessSaveFailed;
    if (result != kLosslessSaveDone)
        return result;

    // The information frame counts what was written.
    if (infoSource_ && !infoSource_->infoFrame.empty()) {
        std::vector<uint8_t> info = infoSource_->infoFrame;
        LMpegFrameHeader h;
        struct stat st;
        if (!ParseMpegFrameHeader(info.data(), &h) || stat(temp, &st) != 0)
            return kLosslessSaveFailed;
        const uint32_t frames = uint32_t(writer.FramesWritten());
        const uint32_t size = uint32_t(st.st_size);
        auto put = [&](size_t at, uint32_t v) {
            if (at + 4 <= info.size()) {
                info[at] = uint8_t(v >> 24);
                info[at + 1] = uint8_t(v >> 16);
                info[at + 2] = uint8_t(v >> 8);
                info[at + 3] = uint8_t(v);
            }
        };
        const size_t xing = 4 + (h.protection == 0 ? 2 : 0) + h.sideInfoSize;
        if (info.size() >= 4 + 32 + 14 && memcmp(&info[4 + 32], "VBRI", 4) == 0) {
            put(4 + 32 + 10, size);
            put(4 + 32 + 14, frames);
        } else if (info.size() >= xing + 8 &&
                   (memcmp(&info[xing], "Xing", 4) == 0 || memcmp(&info[xing], "Info", 4) == 0)) {
            const uint32_t flags = uint32_t(info[xing + 4]) << 24 | uint32_t(info[xing + 5]) << 16 |
                                   uint32_t(info[xing + 6]) << 8 | info[xing + 7];
            size_t at = xing + 8;
            if (flags & 1) {
                put(at, frames);
                at += 4;
            }
            if (flags & 2)
                put(at, size);
        }
        int pf = open(temp, O_WRONLY | O_CLOEXEC);
        bool patched = pf >= 0 && pwrite(pf, info.data(), info.size(), 0) == ssize_t(info.size()) && fsync(pf) == 0;
        if (pf >= 0 && close(pf) != 0)
            patched = false;
        if (!patched)
            return kLosslessSaveFailed;
    }
    return kLosslessSaveDone;
}

int Saver::Run()
{
    if (task_) {
        task_->SetStatusText("Saving file...", 0);
        task_->SetStatusText("Please wait...", 1);
    }
    bool any = false;
    bool first = true;
    for (const LCutListSegment& s : sound_.GetSegments()) {
        if (Cancelled())
            return kLosslessSaveCancelled;
        if (!HasLosslessSideFile(s.id))
            continue;
        any = true;
        const std::string path = GetCacheFilePath(s.id, ".orvomp3");
        MP3EncoderSettings one;
        LoadMP3EncoderSettings(&one, path.c_str());
        if (!IsValidLosslessSettings(one))
            return kLosslessSaveFailed;
        if (first)
            settings_ = one;
        else
            MergeLosslessSettings(&settings_, one);
        first = false;
    }
    if (!any)
        return kLosslessSaveFailed;
    // Encoded pieces join stereo frames as stereo: a mono side file among
    // them must not make them mono.
    if (sound_.GetChannels() >= 2 && settings_.channelMode == 3)
        settings_.channelMode = 1;

    // The frame grid is that of the first readable side file at the sound's rate.
    for (const LCutListSegment& s : sound_.GetSegments()) {
        const LMP3FileFrames* side = HasLosslessSideFile(s.id) ? SideFile(s.id) : nullptr;
        if (side && side->frames.front().header.sampleRate == sound_.GetRate()) {
            frameSamples_ = side->frames.front().header.samplesPerFrame;
            sideRate_ = side->frames.front().header.sampleRate;
            sideVersion_ = side->frames.front().header.version;
            break;
        }
    }
    if (frameSamples_ == 0)
        frameSamples_ = sound_.GetRate() >= 32000 ? 1152 : 576;

    folder_ = std::make_unique<TempFolder>();
    if (folder_->Path().empty())
        return kLosslessSaveFailed;

    const LSoundTime n = frameSamples_;
    LSoundTime position = 0;
    for (const LCutListSegment& s : sound_.GetSegments()) {
        if (Cancelled())
            return kLosslessSaveCancelled;
        // A segment's gain is carried over into the copied frames; global_gain
        // cannot invert the phase, so a negative gain is encoded.
        const LMP3FileFrames* side =
            HasLosslessSideFile(s.id) && s.gain >= 0.0f && s.offset >= 0 ? SideFile(s.id) : nullptr;
        if (side && (side->frames.front().header.sampleRate != sideRate_ ||
                     side->frames.front().header.version != sideVersion_))
            side = nullptr;
        LSoundTime lead = 0;
        LSoundTime whole = 0;
        if (side && s.length >= n) {
            lead = (n - s.offset % n) % n;
            whole = (s.length - lead) / n;
            const LSoundTime available = LSoundTime(side->frames.size()) - (s.offset + lead) / n;
            whole = std::max<LSoundTime>(0, std::min(whole, available));
        }
        if (whole > 0) {
            if (lead > 0 && pendingStart_ < 0)
                pendingStart_ = position;
            EndPendingRange(position + lead, false);
            Job copy;
            copy.source = side;
            copy.first = uint64_t((s.offset + lead) / n);
            copy.count = uint64_t(whole);
            copy.gain = s.gain;
            jobs_.push_back(std::move(copy));
            if (!infoSource_)
                infoSource_ = side;
            const LSoundTime copied = lead + whole * n;
            if (copied < s.length)
                pendingStart_ = position + copied;
        } else if (pendingStart_ < 0) {
            pendingStart_ = position;
        }
        position += s.length;
    }
    EndPendingRange(position, true);

    int r = EncodeJobs();
    if (r != kLosslessSaveDone)
        return r;

    // Written beside the target, renamed over it only when complete.
    const std::string temp = MakeSiblingTempFile(target_);
    if (temp.empty())
        return kLosslessSaveFailed;
    r = Write(temp.c_str());
    if (r != kLosslessSaveDone) {
        unlink(temp.c_str());
        return r;
    }
    return CommitSiblingFile(temp.c_str(), target_) ? kLosslessSaveDone : kLosslessSaveFailed;
}

} // namespace

bool IsValidLosslessSettings(const MP3EncoderSettings& s)
{
    auto rate = [](int v) { return v >= 8 && v <= 320; };
    if (!rate(s.cbrBitRate) || !rate(s.vbrMinBitRate) || !rate(s.vbrMaxBitRate))
        return false;
    if (s.vbrQuality > 9 || s.channelMode > 4 || s.quality > 9 || s.bitRateControlMethod > 15)
        return false;
    return !(s.bitRateControlMethod == 2 && !s.constantBitRate && s.abrBitRate < 8);
}

void MergeLosslessSettings(MP3EncoderSettings* m, const MP3EncoderSettings& n)
{
    m->constantBitRate = m->constantBitRate && n.constantBitRate && m->cbrBitRate == n.cbrBitRate;
    m->cbrBitRate = std::max(m->cbrBitRate, n.cbrBitRate);
    m->vbrMaxBitRate = std::max(m->vbrMaxBitRate, n.vbrMaxBitRate);
    m->bitRateControlMethod = std::max(m->bitRateControlMethod, n.bitRateControlMethod);
    m->lowpass = std::max(m->lowpass, n.lowpass);
    m->abrBitRate = std::max(m->abrBitRate, n.abrBitRate);
    m->vbrMinBitRate = std::min(m->vbrMinBitRate, n.vbrMinBitRate);
    m->vbrQuality = std::min(m->vbrQuality, n.vbrQuality);
    m->channelMode = std::min(m->channelMode, n.channelMode);
    m->quality = std::min(m->quality, n.quality);
    m->highQuality = m->highQuality || n.highQuality;
    m->errorProtection = m->errorProtection || n.errorProtection;
}

int SaveLosslessMP3(LTaskContext* task, const LCutListAudio& sound, const char* target)
{
    Saver saver(task, sound, target);
    return saver.Run();
}
