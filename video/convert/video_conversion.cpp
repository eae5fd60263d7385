/*
 * Interleaves sound and pictures by time, with the sound written so far as the clock. Each pass of
 * the main loop writes up to half a second of sound, then takes pictures or compressed packets
 * until their time reaches it; once the sound has ended, the video runs on alone. Afterwards the
 * remaining sound is drained, and every outcome goes through the same clean-up. The job record
 * carries both the inputs and the results.
 */
#include "video/convert/video_conversion.h"

#include "audio/stream/sound_source.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A growing stream read to its current end does not count as ended, because more may arrive. No
// stream at all counts as ended, which lets the video run without an audio limit.
bool SoundEnded(LVideoConversionJob& job)
{
    if (job.sound.IsEmpty())
        return true;
    return !job.sound->IsGrowing() && job.sound->GetPosition() >= job.sound->GetLength();
}

// Writes frames of sound (zeros without a stream) to the sink in blocks;
// answers the frames written.
int64_t WriteSound(LTaskContext* ctx, LVideoConversionJob& job, std::vector<float>& buffer, int channels,
                   int64_t frames)
{
    int64_t written = 0;
    // Cancelling is noticed between blocks, so the answer can be less than frames. A request of
    // 22050 goes out as 8192, 8192 and 5666.
    while (written < frames && !ctx->IsCancelled()) {
        const int64_t n = std::min(kConversionAudioBlockFrames, frames - written);
        if (job.sound.IsEmpty())
            std::fill(buffer.begin(), buffer.begin() + n * channels, 0.0f);
        else
            job.sound->Read(buffer.data(), n);
        // Without a sink the sound is still read and counted, so the audio clock advances all the
        // same.
        if (!job.audioSink.IsEmpty())
            job.audioSink->Write(buffer.data(), n);
        written += n;
    }
    return written;
}

} // namespace

double ShowVideoPosition(LTaskContext* ctx, int64_t positionMs, int64_t totalMs, uint32_t)
{
    const long long p = positionMs < 0 ? 0 : positionMs;
    char text[128];
    snprintf(text, sizeof text, "%s %.2lld:%.2lld:%.2lld.%.3lld", "Video position:", p / 3600000,
             p / 60000 % 60, p / 1000 % 60, p % 1000);
    ctx->SetStatusText(text, 1);
    if (totalMs == 0)
        return 0.0;
    const double fraction = std::min(double(positionMs) / double(totalMs), 1.0);
    ctx->SetProgress(fraction);
    return fraction;
}

int64_t GetRemainingAudioFrames(LVideoConversionJob& job)
{
    if (job.sound.IsEmpty())
        return 0;
    return std::max<int64_t>(job.sound->GetLength() - job.sound->GetPosition(), 0);
}

int RunVideoConversion(LTaskContext* ctx, LVideoConversionJob& job, const char* title, uint32_t flags)
{
    ctx->SetStatusText(title         ? title
                       : job.packets ? "Converting video file (lossless)..."
                                     : "Converting video file...",
                       0);
    ShowVideoPosition(ctx, 0, 100, flags);

    const int64_t frameDuration = job.frames->TimeExtent();
    int64_t total = frameDuration;
    // The limit replaces a longer or unknown length: with a limit of 10000, both 60000 and 0
    // become 10000.
    if (job.maxDurationMs > 0 && (total < 1 || job.maxDurationMs < total))
        total = job.maxDurationMs;
    // An open-ended source stays indeterminate even when the limit supplies a total.
    const bool indeterminate = total < 1 || frameDuration == kOpenEndedDurationMs;
    if (indeterminate)
        ctx->BeginIndeterminateProgress();

    const int32_t rate =
        job.sound.IsEmpty() ? kDefaultSampleRate : std::max<int32_t>(job.sound->GetRate(), 1);
    const int channels = job.sound.IsEmpty() ? 1 : std::max<int>(job.sound->GetChannels(), 1);
    const int64_t halfSecond = rate / 2;
    std::vector<float> buffer(size_t(kConversionAudioBlockFrames) * size_t(channels));

    int64_t audioFrames = 0;
    int64_t audioMs = 0;
    int64_t videoMs = 0;
    int64_t lastFrameMs = INT64_MIN;
    int64_t lastRedraw = NowMs();
    // Passes in a row that brought neither sound nor video; an item of either sets it back to 0.
    int idle = 0;
    int result = kConversionDone;
    bool finished = false;
    LFrameRecord frame;
    LMediaPacket packet;

    // Runs after an item has been handled, so the one that reaches the limit is still written:
    // with a limit of 1000 ms the picture at 1000 goes out, then the loop ends. Total 0 leaves the
    // progress fraction untouched.
    auto afterItem = [&]() {
        if (NowMs() - lastRedraw >= kProgressRedrawMs) {
            lastRedraw = NowMs();
            ShowVideoPosition(ctx, videoMs, indeterminate ? 0 : total, flags);
        }
        if (job.maxDurationMs > 0 && videoMs >= job.maxDurationMs)
            finished = true;
    };

    while (!finished) {
        if (ctx->IsCancelled()) {
            result = kConversionCancelled;
            break;
        }
        // The null source is exempt, so a job with sound alone is not reported as failed.
        if (job.frames->IsFailed() && !job.frames.IsNull()) {
            result = kConversionFailed;
            break;
        }
        // Running out of idle passes ends the loop with kConversionDone, so the rest of the sound
        // is still drained.
        if (idle >= kConversionIdlePasses)
            break;
        idle++;

        // Sound: up to half a second a pass.
        if (!SoundEnded(job)) {
            const int64_t want = std::min(GetRemainingAudioFrames(job), halfSecond);
            if (want > 0) {
                audioFrames += WriteSound(ctx, job, buffer, channels, want);
                // Computed from the running total, so rounding does not add up. 22050 frames at
                // 44100 Hz make 500 ms; pictures at 480 and 520 are both taken before more sound
                // is written.
                audioMs = audioFrames * 1000 / rate;
                idle = 0;
            }
        }

        // Video up to the audio time while sound remains.
        while (!finished && (videoMs < audioMs || SoundEnded(job))) {
            if (ctx->IsCancelled())
                break;
            if (job.packets) {
                int stream = -1;
                if (!job.packets->NextPacket(packet, &stream)) {
                    finished = true;
                    break;
                }
                if (packet.pts != kNoPacketTime && packet.timeDen != 0)
                    videoMs = RescaleTimeStamp(packet.pts, packet.timeNum, packet.timeDen, 1, 1000);
                int32_t outNum = 1, outDen = 1;
                // A negative output means the stream is not copied; its packets still count as
                // progress and still move the video time.
                const int out = job.container ? job.container->OutputStream(stream, &outNum, &outDen) : -1;
                if (out >= 0) {
                    LMediaPacket copy;
                    copy.pts = RescaleTimeStamp(packet.pts, packet.timeNum, packet.timeDen, outNum, outDen);
                    copy.dts = RescaleTimeStamp(packet.dts, packet.timeNum, packet.timeDen, outNum, outDen);
                    copy.timeNum = outNum;
                    copy.timeDen = outDen;
                    copy.flags = packet.flags;
                    copy.data = packet.data;
                    if (job.container->WritePacket(out, copy))
                        job.packetsCopied++;
                }
                idle = 0;
                afterItem();
                continue;
            }
            if (!job.frames->ReadFrame(ctx, &frame, flags)) {
                if (job.frames->IsFailed() && !job.frames.IsNull()) {
                    result = kConversionFailed;
                    finished = true;
                } else if (job.live) {
                    // With live set, a read without a picture ends the loop at once instead of
                    // using up idle passes. After a cancel the outer loop goes round once more and
                    // sets the result.
                    finished = !ctx->IsCancelled();
                } else if (job.stopAtEnd && audioMs >= job.frames->TimeExtent()) {
                    finished = true;
                }
                break; // back to the sound, one idle pass more
            }
            idle = 0;
            // Picture times must rise strictly: of 0, 40, 40, 80 the second 40 is dropped and only
            // noted in the job.
            if (lastFrameMs != INT64_MIN && frame.timeMs <= lastFrameMs) {
                job.nonAdvancingFrame = true;
                continue;
            }
            lastFrameMs = frame.timeMs;
            videoMs = frame.timeMs;
            bool written = false;
            // A source that delivers pictures needs an encoder: without one, written stays false
            // and the run fails at the first picture.
            if (job.encoder) {
                // Frames reach the writer in its own pixel format.
                const int32_t wanted = job.encoder->Format().image.pixelFormat;
                if (wanted != kPixelFormatNone && frame.image.format.pixelFormat != wanted) {
                    LImageBuffer converted;
                    LImageFormat f =
                        LImageFormat::Make(wanted, frame.image.format.width, frame.image.format.height);
                    converted.format = f;
                    if (LImageBuffer::ConvertToFormat(&converted, &frame.image)) {
                        frame.image.MoveFrom(converted);
                        written = job.encoder->WriteFrame(&frame);
                    }
                } else {
                    written = job.encoder->WriteFrame(&frame);
                }
            }
            if (!written) {
                job.encoderFailed = true;
                if (job.encoder && job.encoder->GetStatus() == kNodeOutOfMemory)
                    job.encoderFailedCode8 = true;
                result = kConversionFailed;
                finished = true;
                break;
            }
            afterItem();
        }
        if (result != kConversionDone)
            break;
    }

    if (result == kConversionDone && !ctx->IsCancelled()) {
        // The rest of the sound: up to the video's end with the stop flag,
        // all of it without; a growing sound is waited for a while.
        const int64_t target = MillisecondsToFrames(videoMs, rate);
        // Counts the waiting since sound last arrived, not in all: 100 steps of 30 ms without new
        // sound reach the limit.
        uint32_t waited = 0;
        while (!ctx->IsCancelled()) {
            int64_t want = GetRemainingAudioFrames(job);
            if (job.stopAtEnd)
                want = std::min(want, target - audioFrames);
            // The difference to target is negative when the sound already runs past the last
            // picture; then nothing more is written.
            if (want > 0) {
                audioFrames +=
                    WriteSound(ctx, job, buffer, channels, std::min(want, kConversionAudioBlockFrames));
                waited = 0;
                continue;
            }
            if (job.stopAtEnd && audioFrames >= target)
                break;
            if (job.sound.IsEmpty() || !job.sound->IsGrowing() || waited >= kDrainWaitLimitMs)
                break;
            ctx->Sleep(kDrainWaitStepMs);
            waited += kDrainWaitStepMs;
        }
        if (ctx->IsCancelled())
            result = kConversionCancelled;
    } else if (ctx->IsCancelled()) {
        // A cancel outranks a failure recorded before it.
        result = kConversionCancelled;
    }
    if (result == kConversionDone) {
        // Closed before the bar is set to full; the other outcomes close it at the end, so each
        // begin has one end.
        if (indeterminate)
            ctx->EndIndeterminateProgress();
        ctx->SetProgress(1.0);
    }

    if (job.encoder)
        job.result = int64_t(job.encoder->QueryWriter());
    // Given up on every outcome, so another run needs the job filled again. The encoder and the
    // container stay with it.
    job.sound.Release();
    job.audioSink.Release();
    job.frames = LFrameSourceRef();
    ctx->SetStatusText("", 0);
    ctx->SetStatusText("", 1);
    if (indeterminate && result != kConversionDone)
        ctx->EndIndeterminateProgress();
    return result;
}
