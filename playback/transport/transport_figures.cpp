/*
 * Turns speed indices, elapsed times and zoom levels into the numbers and speed-changing streams
 * the transport uses. The shuttle has two halves that must agree: CreateShuttleSource sets up the
 * ramp, and ShuttleDistanceFrames works out how far such a ramp has walked. Only the follower's
 * counter is kept between calls.
 */
#include "playback/transport/transport_figures.h"

#include "audio/stream/sound_source.h"
#include "audio/stream/speed_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

const double kPlaySpeeds[9] = {0.1, 0.2, 0.5, 1.0, 1.25, 1.5, 2.0, 3.0, 5.0};
std::atomic<uint32_t> followerCounter{0};

} // namespace

double PlaySpeedFactor(int32_t index)
{
    return index >= 0 && index <= 8 ? kPlaySpeeds[index] : 1.0;
}

bool PlaySpeedWraps(int32_t index)
{
    return index >= 0 && index <= 8 && index != 3;
}

void WrapAtPlaySpeed(LSoundSource& source, int32_t index)
{
    if (!PlaySpeedWraps(index) || source.IsEmpty() || source->GetStatus() != kStreamOk)
        return;
    GranularSpeedProcess p;
    p.start_speed = PlaySpeedFactor(index);
    p.target_speed = 1.0;
    p.ramp_ms = 0;
    LSoundSource wrapped;
    p.CreateStream(wrapped, source);
    source = wrapped;
}

void CreateShuttleSource(LSoundSource& out, const LSoundSource& input, double speed, double limit,
                         int64_t spanMs, LSoundTime at)
{
    GranularSpeedProcess p;
    p.start_speed = speed;
    p.target_speed = speed < 0 ? -std::fabs(limit) : std::fabs(limit);
    p.ramp_ms = spanMs;
    p.CreateStream(out, input);
    // A backward stream stands at its input's end until sought.
    if (!out.IsEmpty() && out->GetStatus() == kStreamOk)
        out->Seek(at);
}

int64_t ShuttleDistanceFrames(double speed, double limit, int64_t spanMs, int64_t elapsedMs, int32_t rate)
{
    if (rate <= 0 || elapsedMs <= 0)
        return 0;
    // The signs are dropped, so the distance is positive in both directions.
    const double s0 = std::fabs(speed), s1 = std::fabs(limit);
    const double t = double(elapsedMs) / 1000.0;
    const double span = double(std::max<int64_t>(spanMs, 0)) / 1000.0;
    // The area under the speed curve. From 1.1 to 7 over 8 s, the full ramp covers (1.1 + 7) * 8 /
    // 2 = 32.4 s of the document, and each second after it adds 7.
    double seconds;
    if (span <= 0.0)
        seconds = s1 * t;
    else if (t <= span)
        seconds = s0 * t + (s1 - s0) * t * t / (2.0 * span);
    else
        seconds = (s0 + s1) * span / 2.0 + s1 * (t - span);
    return int64_t(seconds * double(rate));
}

uint32_t CursorTimerIntervalMs(int64_t samplesPerPixel, int32_t rate)
{
    if (rate <= 0)
        return 21;
    const int64_t ms = samplesPerPixel * 1000 / rate;
    // At 44100 Hz and 8820 frames per pixel, a pixel lasts 200 ms; a fifth is 40, a multiple of 5,
    // so the result is 41. The cap of 200 comes out as 201 in the same way.
    int64_t value = std::min<int64_t>(ms / 5, 200);
    if (value < 22)
        value = 21;
    if (value % 5 == 0)
        ++value;
    return uint32_t(value);
}

int64_t FollowerStepFrames(uint32_t intervalMs, int32_t rate)
{
    return MillisecondsToFrames(intervalMs, rate);
}

uint32_t NextFollowerIntervalMs(uint32_t baseMs)
{
    // From a fresh counter, a base of 21 gives 22, 23, 24, 25, 21 and then 22 again.
    const uint32_t c = (followerCounter.load() + 1) % 5;
    followerCounter.store(c);
    return c + baseMs;
}

void ResetFollowerCounter()
{
    followerCounter.store(0);
}
