#include "audio/io/mp3/mp3_file_source.h"

#include "core/settings/system_info.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

constexpr int64_t kDecoderDelay = 529;

std::atomic<LMpegFrameDecoderFactory> gDecoderFactory{nullptr};
std::atomic<int> gProcessorOverride{0};
std::atomic<uint64_t> gAllocationLimit{0};

void ResetBatch(LMpegFrameBatch* batch)
{
    batch->request.Drain();
    batch->done.Drain();
    batch->count = 0;
}

} // namespace

void SetMpegFrameDecoderFactory(LMpegFrameDecoderFactory factory)
{
    gDecoderFactory.store(factory);
}

void SetMpegProcessorCountForTesting(int count)
{
    gProcessorOverride.store(count);
}

void SetMpegAllocationLimitForTesting(uint64_t bytes)
{
    gAllocationLimit.store(bytes);
}

bool MpegAllocationAllowed(uint64_t bytes)
{
    const uint64_t limit = gAllocationLimit.load();
    if (limit)
        return bytes <= limit;
    return bytes <= 1000000 || bytes <= GetAvailableMemory() / 2;
}

void LMpegDecodeAheadThread::Run()
{
    LMpegFrameBatch* a = source_->current_;
    // A batch thread: woken by a request it queues behind the reader rather
    // than preempting it, so on a machine with no processor to spare the two
    // take turns and the read costs what it costs on one processor; an idle
    // processor still takes it at once. Its nice level stays.
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy == SCHED_OTHER) {
        sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    }
    for (;;) {
        if (IsCancelled())
            return;
        // The stop pipe ends this wait too, so a stream destroyed while
        // nothing is requested does not wait for its thread.
        if (Wait(a->request, kWaitForever) != kWaitReady)
            return;
        a->request.Drain();
        const int wanted = std::clamp(a->wanted, 1, kMpegBatchFrames);
        a->count = 0;
        while (a->count < wanted) {
            LMpegFrameSlot* frame = &a->frames[a->count++];
            frame->result = source_->decoder_->DecodeNextFrame(frame);
            if (frame->result != 0)
                break; // the end: nothing follows in this batch
        }
        a->done.Signal();
        a = a->next;
    }
}

MP3FileSource::MP3FileSource(const char* path, uint32_t mode, bool flag)
    : LSoundSourceBase(kDefaultSampleRate, 1, kPeakBoundUnknown), flag_(flag)
{
    if (!reader_.Open(path)) {
        SetStatus(kStreamCannotOpen);
        return;
    }
    SetUp(mode);
}

MP3FileSource::MP3FileSource(int fd, uint32_t mode, int64_t length)
    : LSoundSourceBase(kDefaultSampleRate, 1, kPeakBoundUnknown), flag_(true)
{
    const off_t start = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : -1;
    if (start < 0 || !reader_.Adopt(fd, start, length)) {
        if (fd >= 0)
            close(fd);
        SetStatus(kStreamCannotOpen);
        return;
    }
    SetUp(mode);
}

MP3FileSource::~MP3FileSource()
{
    // The thread uses the slots and the decoder: it goes first.
    thread_.StopAndWait();
    delete decoder_;
    delete[] batches_;
}

void MP3FileSource::SetUp(uint32_t mode)
{
    const uint8_t status = ScanMpegStream(reader_, &info_);
    if (status != kStreamOk) {
        SetStatus(status);
        return;
    }
    rate_ = info_.sampleRate;
    channels_ = info_.channels;

    const int forced = gProcessorOverride.load();
    processors_ = forced > 0 ? forced : int(sysconf(_SC_NPROCESSORS_CONF));
    decodeAhead_ = processors_ > 1;
    const size_t batchCount = decodeAhead_ ? kMpegAheadBatches : 1;
    if (MpegAllocationAllowed(batchCount * sizeof(LMpegFrameBatch)))
        batches_ = new (std::nothrow) LMpegFrameBatch[batchCount];
    if (!batches_) {
        SetStatus(kStreamOutOfMemory);
        return;
    }
    for (size_t i = 0; i < batchCount; i++)
        batches_[i].next = &batches_[(i + 1) % batchCount];
    current_ = &batches_[0];

    LMpegFrameDecoderFactory factory = gDecoderFactory.load();
    decoder_ = factory ? factory(*this) : nullptr;
    if (!decoder_) {
        // Set up, but nothing here decodes layer III yet.
        decodeAhead_ = false;
        SetStatus(kStreamUnsupported);
        return;
    }
    if (info_.vbr && mode)
        decoder_->CompleteFrameIndex();
    samplesPerFrame_ = info_.samplesPerFrame;
    if (info_.lame.present) {
        encoderDelay_ = info_.lame.encoderDelay;
        encoderPadding_ = info_.lame.padding;
    }
    totalFrames_ = std::max<int64_t>(info_.frameCount, 0);
    decoder_->Totals(&totalFrames_, &leadingSkipped_);
    // The encoder's padding belongs to the last frame it wrote: a cut file
    // ends on real sound, as mpg123 gives it: the decoder's own delay alone
    // stays trimmed there.
    if (info_.announcedFrames > 0 && info_.frameCount < info_.announcedFrames)
        encoderPadding_ = kDecoderDelay;

    if (decodeAhead_) {
        thread_.Start(GetCurrentThreadPriority());
        if (thread_.IsRunning()) {
            // The thread starts at current_: the first reposition waits for
            // this request, so the thread has read it by then.
            expected_ = current_;
            batchSize_ = 1;
            Request(current_);
        } else {
            decodeAhead_ = false;
            current_->next = current_;
        }
    }
    // Priming: the decoder's tables and reservoir are filled once away from
    // the start before the real reading begins there.
    Seek(0);
    Seek(LSoundTime(22) * info_.samplesPerFrame);
    Seek(0);
}

void MP3FileSource::Request(LMpegFrameBatch* batch)
{
    outstanding_++;
    expected_ = batch->next;
    batch->wanted = batchSize_;
    batchSize_ = std::min(batchSize_ * 2, kMpegBatchFrames);
    batch->request.Signal();
}

void MP3FileSource::AwaitDone(LMpegFrameBatch* batch)
{
    LNullTaskContext here;
    here.Wait(batch->done, kWaitForever);
    // Reading the pipe is what orders the thread's writes before ours.
    batch->done.Drain();
    outstanding_--;
}

const LMpegFrameSlot* MP3FileSource::TakeDecodedFrame()
{
    LMpegFrameSlot* frame = TakeParsedFrame();
    if (frame && frame->result == 0)
        decoder_->Synthesize(frame);
    return frame;
}

void MP3FileSource::SynthesizeBuffered()
{
    if (unsynthesized_ && buffered_)
        decoder_->Synthesize(buffered_);
    unsynthesized_ = false;
}

LMpegFrameSlot* MP3FileSource::TakeParsedFrame()
{
    if (!decoder_)
        return nullptr;
    LMpegFrameSlot* frame = &current_->frames[0];
    if (!decodeAhead_) {
        frame->result = decoder_->DecodeNextFrame(frame);
        return frame;
    }
    if (!currentTaken_ || taken_ >= current_->count) {
        if (currentTaken_) {
            // The batch read out goes back to the thread, behind the ones it
            // still decodes; the next one in the ring comes from it.
            LMpegFrameBatch* done = current_;
            current_ = current_->next;
            currentTaken_ = false;
            Request(done);
        }
        if (outstanding_ == 0)
            return nullptr;
        AwaitDone(current_);
        currentTaken_ = true;
        taken_ = 0;
        if (current_->count == 0)
            return nullptr;
    }
    return &current_->frames[taken_++];
}

void MP3FileSource::PositionDecoder(LSoundTime sample)
{
    if (!decoder_)
        return;
    if (!decodeAhead_) {
        decoder_->Position(sample);
        decoder_->Totals(&totalFrames_, &leadingSkipped_);
        return;
    }
    // The thread may still be decoding into batches: let it finish them, in
    // the ring's order, before they are reset and the decoder moves under it.
    for (LMpegFrameBatch* b = currentTaken_ ? current_->next : current_; outstanding_ > 0; b = b->next)
        AwaitDone(b);
    for (int i = 0; i < kMpegAheadBatches; i++, current_ = current_->next)
        ResetBatch(current_);
    taken_ = 0;
    currentTaken_ = false;
    decoder_->Position(sample);
    decoder_->Totals(&totalFrames_, &leadingSkipped_);
    // The whole ring is free: every batch is requested, from the one the
    // thread waits on, one frame first so that the read after a seek starts
    // soon.
    current_ = expected_;
    batchSize_ = 1;
    LMpegFrameBatch* b = current_;
    for (int i = 0; i < kMpegAheadBatches; i++, b = b->next)
        Request(b);
}

namespace {

// Floor division for positions before the start.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

LSoundTime MP3FileSource::HoleLength() const
{
    // More frames than the tag counts: files joined after the tagged one.
    if (!flag_ || !info_.lame.present || info_.announcedFrames <= 0 || totalFrames_ <= info_.announcedFrames)
        return 0;
    return std::max<LSoundTime>(encoderPadding_ - kDecoderDelay, 0);
}

LSoundTime MP3FileSource::HoleEnd() const
{
    return (info_.announcedFrames - leadingSkipped_) * samplesPerFrame_;
}

LSoundTime MP3FileSource::GetPosition()
{
    if (!decoder_)
        return position_;
    const LSoundTime decoded = samplesPerFrame_ * currentFrame_ + offsetInFrame_;
    const LSoundTime hole = HoleLength();
    return decoded - kDecoderDelay - (flag_ ? encoderDelay_ : 0) - (hole > 0 && decoded >= HoleEnd() ? hole : 0);
}

LSoundTime MP3FileSource::GetLength()
{
    if (!decoder_)
        return info_.frameCount > 0 ? info_.frameCount * LSoundTime(info_.samplesPerFrame) : 0;
    // Trimming without the encoder's tag still ends where the decoded data
    // ends, the decoder delay before the last frame's end.
    const LSoundTime trimmed = info_.lame.present ? encoderDelay_ + encoderPadding_ : kDecoderDelay;
    const LSoundTime length = (totalFrames_ - leadingSkipped_) * samplesPerFrame_ - (flag_ ? trimmed : 0);
    return std::max<LSoundTime>(length, 0);
}

void MP3FileSource::Advance(LSoundTime frames)
{
    offsetInFrame_ += frames;
    const int64_t whole = FloorDiv(offsetInFrame_, samplesPerFrame_);
    currentFrame_ += whole;
    offsetInFrame_ -= whole * samplesPerFrame_;
    if (whole) {
        SynthesizeBuffered();
        buffered_ = nullptr;
    }
}

// Decoded samples still to come, and with trimming none past the length.
LSoundTime MP3FileSource::SamplesLeft()
{
    LSoundTime left = (totalFrames_ - leadingSkipped_ - currentFrame_) * samplesPerFrame_ - offsetInFrame_;
    if (flag_)
        left = std::min(left, GetLength() - GetPosition());
    return left;
}

void MP3FileSource::Read(float* buffer, LSoundTime frames)
{
    if (frames <= 0)
        return;
    const int ch = channels_;
    if (!decoder_) {
        memset(buffer, 0, size_t(frames) * ch * sizeof(float));
        position_ += frames;
        return;
    }
    while (frames > 0) {
        const LSoundTime position = GetPosition();
        if (position < 0) {
            const LSoundTime n = std::min(frames, -position);
            memset(buffer, 0, size_t(n) * ch * sizeof(float));
            Advance(n);
            buffer += n * ch;
            frames -= n;
            continue;
        }
        const LSoundTime left = SamplesLeft();
        if (left <= 0)
            break;
        if (!buffered_) {
            LMpegFrameSlot* slot = TakeParsedFrame();
            if (!slot)
                break;
            totalFrames_ = slot->totalFrames;
            leadingSkipped_ = slot->leadingSkipped;
            if (slot->result != 0) {
                // The end came early: the stream is as long as what was decoded.
                totalFrames_ = leadingSkipped_ + currentFrame_;
                break;
            }
            if (slot->frameIndex < currentFrame_) {
                decoder_->Synthesize(slot); // its output is not wanted, its state is
                continue;
            }
            currentFrame_ = slot->frameIndex;
            buffered_ = slot;
            unsynthesized_ = true;
            continue;
        }
        LSoundTime n = std::min({frames, left, samplesPerFrame_ - offsetInFrame_});
        if (const LSoundTime hole = HoleLength()) {
            const LSoundTime decoded = samplesPerFrame_ * currentFrame_ + offsetInFrame_;
            const LSoundTime holeStart = HoleEnd() - hole;
            if (decoded >= holeStart && decoded < HoleEnd()) {
                Advance(HoleEnd() - decoded);
                continue;
            }
            if (decoded < holeStart)
                n = std::min(n, holeStart - decoded);
        }
        if (unsynthesized_ && offsetInFrame_ == 0 && n == samplesPerFrame_ && buffered_->frames == samplesPerFrame_) {
            decoder_->SynthesizeInto(buffered_, buffer, ch);
            unsynthesized_ = false;
        } else {
            SynthesizeBuffered();
            memcpy(buffer, buffered_->samples + offsetInFrame_ * ch, size_t(n) * ch * sizeof(float));
        }
        Advance(n);
        buffer += n * ch;
        frames -= n;
    }
    // Past the end: zeros, and the position goes on.
    if (frames > 0) {
        memset(buffer, 0, size_t(frames) * ch * sizeof(float));
        Advance(frames);
    }
}

void MP3FileSource::Seek(LSoundTime frame)
{
    if (!decoder_) {
        position_ = frame;
        return;
    }
    SynthesizeBuffered();
    buffered_ = nullptr;
    int64_t target = frame + kDecoderDelay + (flag_ ? encoderDelay_ : 0);
    if (const LSoundTime hole = HoleLength(); hole > 0 && target >= HoleEnd() - hole)
        target += hole;
    const int64_t index = FloorDiv(target, samplesPerFrame_);
    if (target >= (totalFrames_ - leadingSkipped_) * samplesPerFrame_) {
        // Past the end: nothing to decode, reads give zeros.
        currentFrame_ = index;
        offsetInFrame_ = target - index * samplesPerFrame_;
        return;
    }
    PositionDecoder(target < 1 ? 0 : index * samplesPerFrame_);
    currentFrame_ = index;
    offsetInFrame_ = target - index * samplesPerFrame_;
}

void OpenMP3File(LSoundSource& out, const char* path)
{
    out = LSoundSource(new MP3FileSource(path, 0, true));
}

bool ReadMP3FileFacts(const char* path, LMP3FileFacts* out)
{
    *out = LMP3FileFacts();
    MP3FileReader reader;
    LMpegStreamInfo info;
    if (!reader.Open(path) || ScanMpegStream(reader, &info) != kStreamOk)
        return false;
    out->mpeg1 = info.first.version == kMpegVersion1;
    out->firstAudioFrame = info.audioStart > info.firstFrameOffset ? 1 : 0;
    out->frameCount = uint64_t(info.frameCount > 0 ? info.frameCount : 0) + out->firstAudioFrame;
    out->samplesPerFrame = info.samplesPerFrame;
    out->encoderDelay = info.lame.present ? info.lame.encoderDelay : 0;
    out->padding = info.lame.present ? info.lame.padding : 0;
    return true;
}
