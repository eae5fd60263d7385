#pragma once

// A headless effect dialog test: a temporary settings store, a null output
// device for the preview player, message boxes answered with their first
// button and recorded, and the dialog opened at its launcher's size.

#include "audio/stream/fft.h"
#include "core/settings/settings_store.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace fwtest {

struct ShownAlert
{
    std::string message, detail;
    std::vector<std::string> buttons;
};

class EffectDialogFixture : public ToolkitUi
{
protected:
    static constexpr int32_t kRate = 44100;
    static constexpr uint32_t kDevice = 33;

    void SetUp() override
    {
        ToolkitUi::SetUp();
        ASSERT_TRUE(config.Enter("effect-dialog"));
        platform::audio::testing::ResetAll();
        platform::audio::Device d;
        d.id = kDevice;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 1;
        table = {d};
        platform::audio::testing::SetDeviceTable(&table);
        platform::SetAlertPresenter([this](platform::Alert& a) {
            alerts.push_back({a.messageText, a.informativeText, a.buttons});
            a.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        if (window && window->IsAlive())
            window->DestroyWindow();
        window = nullptr;
        platform::SetAlertPresenter(nullptr);
        platform::audio::testing::SetDeviceTable(nullptr);
        platform::audio::testing::ResetAll();
        DispatchPendingEvents();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        config.Leave();
        ToolkitUi::TearDown();
    }
    // Creates and shows an already constructed dialog at w x h dialog units.
    template <class D> D* Show(D* dialog, float w, float h)
    {
        window = dialog;
        const int pw = int(w * dialog->charWidthPixels + 0.5f);
        const int ph = int(h * dialog->charHeightPixels + 0.5f);
        EXPECT_TRUE(LWindow::CreateTopLevelWindow(dialog, pw, ph, platform::kStyleTitled | platform::kStyleClosable, false,
                                                  nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
        return dialog;
    }
    // Chooses a row of a pull-down and sends the command a user's choice sends.
    void Choose(int32_t list, int row, int32_t command = 1004)
    {
        LPullDownList::SetSelectedIndex(window->view.get(), list, row);
        window->OnCommand(command, 0);
    }
    // Whether the control with this id under the window is enabled.
    static bool Enabled(LWindow* w, int32_t id)
    {
        platform::View* v = w && w->view ? LControl::Find(w->view.get(), id) : nullptr;
        return v && v->IsEnabled();
    }
    static std::string LabelText(LWindow* w, int32_t id)
    {
        auto* label = dynamic_cast<LCocoaTextStaticImpl*>(LControl::Find(w->view.get(), id));
        return label ? label->text : "<none>";
    }
    int Selected(int32_t list) { return LPullDownList::GetSelectedIndex(window->view.get(), list); }
    int Count(int32_t list) { return LPullDownList::GetItemCount(window->view.get(), list); }
    std::string ItemText(int32_t list, int row)
    {
        char text[260] = {};
        LPullDownList::GetItemText(window->view.get(), list, row, text);
        return text;
    }
    static LSoundSource Sine(double hz, int64_t frames, int32_t rate = kRate)
    {
        std::vector<float> s(static_cast<size_t>(frames), 0.0f);
        for (int64_t i = 0; i < frames; ++i)
            s[size_t(i)] = 0.5f * float(std::sin(2 * std::numbers::pi * hz * double(i) / rate));
        return LSoundSource(new TestBufferSource(rate, 1, s, kPeakBoundPcm));
    }
    // A stream that reports `frames` frames without holding them.
    static LSoundSource Reporting(int64_t frames)
    {
        auto* s = new TestBufferSource(kRate, 1, std::vector<float>(16, 0.0f), kPeakBoundPcm);
        s->visible = frames;
        return LSoundSource(s);
    }

    ConfigSandbox config;
    std::vector<platform::audio::Device> table;
    std::vector<ShownAlert> alerts;
    LWindow* window = nullptr;
};

// Reads a stream in small blocks until its position reaches its length (at
// most `limit` frames), as the player does.
inline std::vector<float> ReadToEnd(LSoundSourceBase& s, int64_t limit, int64_t block = 256)
{
    std::vector<float> out;
    std::vector<float> buffer(size_t(block) * s.GetChannels());
    while (int64_t(out.size()) < limit && s.GetPosition() < s.GetLength() && s.GetStatus() == kStreamOk) {
        s.Read(buffer.data(), block);
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    return out;
}

// The frequency of the strongest bin of 32768 Hann-windowed frames from `from`.
inline double StrongestHz(const std::vector<float>& y, int64_t from, double rate)
{
    constexpr uint64_t kOrder = 15;
    constexpr int64_t n = int64_t(1) << kOrder;
    LFFT fft;
    EXPECT_TRUE(fft.Init(kOrder));
    if (int64_t(y.size()) < from + n)
        return 0.0;
    std::vector<float> re(n), im(n, 0.0f);
    for (int64_t i = 0; i < n; ++i)
        re[i] = y[size_t(from + i)] * float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / n));
    fft.Forward(re.data(), im.data());
    int64_t best = 1;
    for (int64_t k = 1; k < n / 2; ++k)
        if (std::hypot(re[k], im[k]) > std::hypot(re[best], im[best]))
            best = k;
    return double(best) * rate / n;
}

// Records the title of every modal window seen while `watching` holds and,
// with `close`, closes it as a user's Cancel does. The state lives on with
// the posted watch, which may run once more after the test's locals.
struct ModalWatch
{
    std::vector<std::string> titles;
    bool watching = true;
    bool close = false;
};

inline std::shared_ptr<ModalWatch> WatchModalWindows(bool close)
{
    auto state = std::make_shared<ModalWatch>();
    state->close = close;
    struct Step
    {
        static void Run(const std::shared_ptr<ModalWatch>& s)
        {
            if (platform::Window* modal = platform::Application::Shared().ModalWindow()) {
                s->titles.push_back(modal->Title());
                if (s->close)
                    modal->PerformClose();
            }
            if (s->watching)
                platform::RunLoop::Post([s] { Run(s); });
        }
    };
    platform::RunLoop::Post([state] { Step::Run(state); });
    return state;
}

// Ends the watch and runs what it left posted, so it reaches no later window.
inline void StopWatching(ModalWatch& watch)
{
    watch.watching = false;
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
}

} // namespace fwtest
