// The own-container H.264 encoder: frames per second through the two-slot
// hand-over and libx264, beside ffmpeg's command-line libx264 coding the same
// number of 1280 x 720 frames at the same rate; and the encoder thread's
// processor time while it waits for a frame, beside a thread that spins on a
// slot as a busy-waiting hand-over would. Counters: "fps", "peer_fps",
// "wait_cpu_ms" and "spin_cpu_ms" (per 500 ms of waiting).

#include "video/encode/video_toolbox_encoder.h"
#include "video/pipeline/frame_pipeline.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The ffmpeg command below repeats this as "-frames:v 90"; change both together or peer_fps is
// computed from the wrong count.
constexpr int kFrames = 90;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

VideoExportSettings Mp4Settings()
{
    VideoExportSettings s;
    s.containerType = kContainerMp4;
    s.general.videoCodec = kVideoCodecH264;
    s.general.video.automaticBitRate = 1;
    s.general.video.qualityLevel = 3;
    s.general.video.keyFrameIntervalFlag = 1;
    // Same number as ffmpeg's "-g 300" below, to keep the two encodes alike.
    s.general.video.keyFrameInterval = 300;
    return s;
}

// utime + stime of one thread of this process, in ms.
double ThreadCpuMs(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The thread name stands in parentheses and may itself hold spaces or a ')', so fields are
    // counted from the last one.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skips ") " so that the first word read is field 3, the thread state; utime is then field 14
    // and stime field 15.
    std::istringstream fields(line.substr(close + 2));
    std::string f;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> f; i++) {
        if (i == 14)
            utime = std::stoll(f);
        if (i == 15) {
            stime = std::stoll(f);
            break;
        }
    }
    // The kernel reports clock ticks: at 100 ticks a second, 25 ticks become 250 ms, and nothing
    // finer than 10 ms shows.
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

void BM_H264EncodeFrames(benchmark::State& state)
{
    double ours = 0, peer = 0;
    for (auto _ : state) {
        // Taken before the encoder is built, so its setup, the drawing of the frames and Finish
        // all count, as process start and test picture generation do for ffmpeg.
        double t0 = Now();
        LVideoToolboxEncoder encoder(Mp4Settings(), LImageFormat::Make(kPixelFormatBGRA32, 1280, 720), 30.0);
        if (encoder.Failed()) {
            state.SkipWithError("no H.264 encoder");
            return;
        }
        for (int i = 0; i < kFrames; i++) {
            LFrameRecord frame;
            frame.image.Create(LImageFormat::Make(kPixelFormatBGRA32, 1280, 720));
            uint8_t* p = frame.image.GetPixels();
            // Draws a grey ramp that moves on by 8 each frame, so successive frames differ: pixel
            // 10 of frame 2 gets 10 + 16 = 26 in all four bytes, and values wrap at 256.
            for (uint64_t b = 0; b < frame.image.GetByteSize(); b++)
                p[b] = uint8_t((b / 4 + uint64_t(i) * 8) & 0xFF);
            // Whole milliseconds, rounded down: 0, 33, 66, 100.
            frame.timeMs = i * 1000 / 30;
            encoder.SubmitFrame(frame);
        }
        encoder.Finish();
        ours += Now() - t0;

        t0 = Now();
        // The peer is given the bit rate our encoder settled on, so this has to follow the encode.
        const std::string rate = std::to_string(VideoBitRatePropertyValue(encoder.AverageBitRate()));
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("ffmpeg", "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30",
                   "-frames:v", "90", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "0", "-g", "300", "-b:v",
                   rate.c_str(), "-f", "null", "-", static_cast<char*>(nullptr));
            // Reached only when execlp fails. _exit keeps the child from running the parent's exit
            // handlers or flushing its copied output buffers.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        peer += Now() - t0;
    }
    // Frames of all iterations over their summed seconds: 3 x 90 frames in 9 s would give 30.
    state.counters["fps"] = ours > 0 ? kFrames * double(state.iterations()) / ours : 0;
    state.counters["peer_fps"] = peer > 0 ? kFrames * double(state.iterations()) / peer : 0;
}
BENCHMARK(BM_H264EncodeFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EncoderThreadWaiting(benchmark::State& state)
{
    double waitCpu = 0, spinCpu = 0;
    for (auto _ : state) {
        // No frame is ever submitted, so what the thread uses between the two readings is the cost
        // of waiting.
        LVideoToolboxEncoder encoder(Mp4Settings(), LImageFormat::Make(kPixelFormatBGRA32, 320, 240), 30.0);
        const pid_t tid = encoder.ThreadId();
        const double c0 = ThreadCpuMs(tid);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        waitCpu += ThreadCpuMs(tid) - c0;

        // The peer: a consumer that tests its slot again at once.
        std::atomic<void*> slot{nullptr};
        std::atomic<bool> stop{false};
        // -1 means the thread has not started yet. Only the spinner can obtain its own id, and the
        // loop below waits for it before the first reading.
        std::atomic<pid_t> spinTid{-1};
        std::thread spinner([&] {
            spinTid = pid_t(gettid());
            while (!stop.load() && !slot.load()) {
            }
        });
        while (spinTid.load() < 0) {
        }
        const double s0 = ThreadCpuMs(spinTid);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        spinCpu += ThreadCpuMs(spinTid) - s0;
        // The slot is never filled, so this flag alone ends the spinner; without it join would not
        // return. The join must come before the atomics it refers to go out of scope.
        stop = true;
        spinner.join();
    }
    state.counters["wait_cpu_ms"] = waitCpu / double(state.iterations());
    state.counters["spin_cpu_ms"] = spinCpu / double(state.iterations());
}
BENCHMARK(BM_EncoderThreadWaiting)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
