#pragma once

// What the band and Visual EQ panel tests share: a host window counting the
// panels' messages (command 10 among them), a panel embedded in it, and the
// gain an effect gives a real sine.

#include "audio/stream/sound_process.h"
#include "platform/runloop/run_loop.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/embedded_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unistd.h>
#include <vector>

namespace eqpanels {

// Output RMS over input RMS of a 0.1 full-scale sine of hz at 44100 Hz,
// measured after the filter has settled.
inline double SineGain(LSoundProcess& process, double hz)
{
    const size_t n = 44100;
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(0.1 * std::sin(2 * M_PI * hz * double(i) / 44100.0));
    LSoundSource out;
    process.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, x)));
    std::vector<float> y(n);
    for (size_t at = 0; at < n; at += 4096)
        out->Read(y.data() + at, LSoundTime(std::min<size_t>(4096, n - at)));
    double sx = 0, sy = 0;
    for (size_t i = 8192; i < 40000; ++i) {
        sx += double(x[i]) * x[i];
        sy += double(y[i]) * y[i];
    }
    return sx > 0 ? std::sqrt(sy / sx) : 0;
}

// Runs the loop (timers and posted messages) for ms milliseconds.
inline void RunFor(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        DispatchPendingEvents();
        platform::RunLoop::Step(false);
        usleep(500);
    }
}

// The panel inside the owner, laid out at w x h pixels.
inline void Embed(LEmbeddedWindow& panel, LWindow& owner, int w, int h)
{
    panel.AttachToParent(&owner);
    panel.Create();
    panel.isOpen = true;
    panel.SetRect(0, 0, w, h);
    panel.RelayoutToViewSize();
}

} // namespace eqpanels
